// OpenGL ES 2, as the phone OS offers it to views that draw with GL: the Khronos API itself, resolved
// through libepoxy for whichever context is current (see GLContext.h for making one current).
#pragma once

#include <epoxy/gl.h>
