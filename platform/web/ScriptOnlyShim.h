#pragma once

// The script that gives a bare JavaScriptCore context the small browser surface pages of ours use:
// window, document, location, navigator, timers, console, dialogs, events and the message-handler
// object. Evaluated once per document by ScriptOnlyWebView; it talks to the engine through one native
// function and answers an object of entry points the engine calls back.

namespace platform {

const char* scriptOnlyShimSource();

}
