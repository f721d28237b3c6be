#pragma once

// Maps GLib, GIO and libsoup errors to URL error codes, for the loaders and the resolver of this folder.

#include "platform/net/URLError.h"

#include <glib.h>

namespace platform {

URLErrorCode urlErrorCodeForGError(const GError&);

}
