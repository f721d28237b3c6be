#pragma once

// Compiling shaders and linking them into a GL program for the 360-degree view, each failure an SDK
// request error of code 11 (internal error) saying what failed. On the thread whose GL context is
// current (the view's render thread).

#include "platform/foundation/ErrorOr.h"

#include <string>

namespace ads {

// An internal-error request error with the message.
platform::Error DVAGLSetError(std::string message);

// Compiles `source` into the shader object `shader` of `type` (vertex or fragment).
platform::ErrorOr<void> DVAGLCompileShader(unsigned shader, const char* source, unsigned type);

// The linked program's name. The shaders made on the way are gone either way; so is a program that
// failed.
platform::ErrorOr<unsigned> DVAGLCreateProgram(const char* vertexSource, const char* fragmentSource);

} // namespace ads
