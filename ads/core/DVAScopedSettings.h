#pragma once

// The settings guard lives in the foundation's test support now; this name stays only while tests
// written against it are landing. Include "ads/foundation/DVAScopedSettings.h".
#include "ads/foundation/DVAScopedSettings.h"
