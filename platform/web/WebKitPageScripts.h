#pragma once

// How the WebKitGTK engine (WebKitGtkWebView.h) runs scripts in a page and brings their results back:
// private to that engine. Main thread only.

#include "platform/foundation/Value.h"
#include "platform/web/EngineModules.h"
#include "platform/web/WebView.h"

#include <string_view>
#include <utility>

namespace platform {

// A script's result that could not come back to the app (the error code the platform's web views use).
constexpr int scriptResultUnsupportedCode = 5;

// A script's value as the app's: undefined, or what its JSON reads as (nothing when it has none).
Value valueFromScript(JSCValue*);

struct PendingScript;

// The callback and its data for a script: none when the caller wants no answer. Given a callback, the
// engine turns the script's result into a value of a script context in the app's process, making that
// context anew when it has let the last one go, milliseconds of the main thread's time each.
std::pair<GAsyncReadyCallback, PendingScript*> scriptCallback(ScriptCompletion, bool isFunctionCall);

// Calls an async script function of the page with the arguments built; the callback and its data come
// from scriptCallback (isFunctionCall), or are null.
void callAsyncFunction(WebKitWebView*, std::string_view body, GVariantBuilder& arguments, GAsyncReadyCallback,
                       gpointer data);

} // namespace platform
