#pragma once

// Runs the logging script in a JavaScript context of its own, with no page: the script is evaluated,
// given the native network bridge as the global function "DVALogbookNetworkIOFn", and started with
// ZEVA_LogbookInit({"netIOFn": DVALogbookNetworkIOFn}); commands reach it as ZEVA_Logbook(commands),
// handed over as JSON data. The context is the script-only web engine's, so the script runs on a thread
// of its own and one that never returns is given up on instead of stopping the main loop; work reaches
// it in the order it was asked for.
//
// Shared-owned; made and destroyed on the main thread. Commands may come from any thread: they are
// posted to the main thread when sent elsewhere.

#include "ads/telemetry/DVALogbookCommandExecuting.h"
#include "ads/telemetry/DVALogbookNetworkBridge.h"

#include <memory>
#include <string>

namespace platform {
class WebView;
}

namespace ads {

class DVALogbookJSCoreCommandExecutor final
    : public DVALogbookCommandExecuting,
      public std::enable_shared_from_this<DVALogbookJSCoreCommandExecutor> {
    struct PrivateTag {};

public:
    // The name the bridge's calls reach native code under.
    static constexpr const char* kNetworkIOMessageName = "DVALogbookNetworkIO";

    // Null for an empty script.
    static std::shared_ptr<DVALogbookJSCoreCommandExecutor> initWithScript(const std::string& script);
    DVALogbookJSCoreCommandExecutor(PrivateTag, std::unique_ptr<platform::WebView> context);
    ~DVALogbookJSCoreCommandExecutor() override;

    bool isLoaded() const override { return true; }
    void asynchronouslyExecuteCommands(const platform::Array& commands) override;

    // Makes the request the script asked for (call `callID`) and answers the script's callback.
    void handleNetworkIOWithParameters(std::int64_t callID, const platform::Value& parameters);

private:
    void answerNetworkIO(std::int64_t callID, const DVALogbookNetworkOutcome&);

    std::unique_ptr<platform::WebView> m_context;
};

} // namespace ads
