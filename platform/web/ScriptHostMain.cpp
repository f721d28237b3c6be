// tpc-script-host: runs the scripts of one script-only web view's page (ScriptOnlyWebView.h) in a process
// of its own, so a script that never returns can be stopped by ending the process, which takes its CPU
// with it. The view starts it with the socket of its ScriptHostChannel as descriptor 3:
//
//   tpc-script-host --parent PID [--module-folder FOLDER] [--javascript-disabled]
//
// It loads the script engine's module (from FOLDER when given, for tests of a missing module), says
// "ready" (or "failed" with the loader's error) and then answers the view's requests one at a time:
// "makeContext", "releaseContext", "evaluate", "runForEffects", "callShim" and "callFunction", each
// ended by "done". While one runs, what the page's script asks of the native side goes to the view as
// "bridge" (reported) or "call" (waited on until the view's "answer"), and exceptions as "console". It
// ends when the view closes the socket, and with the thread of the view that started it.

#include "platform/foundation/Json.h"
#include "platform/web/EngineModules.h"
#include "platform/web/ScriptHostChannel.h"
#include "platform/web/ScriptOnlyScriptContext.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int channelDescriptor = 3;

class ScriptHost {
public:
    ScriptHost(ScriptHostChannel& channel, bool javaScriptEnabled)
        : m_channel(channel), m_javaScriptEnabled(javaScriptEnabled),
          m_context({[this](const std::string& command, const std::string& payload) {
                         return bridge(command, payload);
                     },
                     [this](const std::string& report) {
                         send({"console", {report}});
                     }})
    {
    }

    int run()
    {
        while (true) {
            auto request = m_channel.receive();
            if (request.isError())
                return 0;
            send(perform(*request));
        }
    }

private:
    ScriptHostMessage perform(const ScriptHostMessage& request)
    {
        const auto& kind = request.kind;
        if (kind == "makeContext") {
            std::vector<std::string> handlerNames(request.fields.begin() +
                                                      std::min<std::size_t>(2, request.fields.size()),
                                                  request.fields.end());
            m_context.makeContext(request.field(0), request.field(1), handlerNames);
        } else if (kind == "releaseContext") {
            m_context.releaseContext();
        } else if (kind == "evaluate") {
            return answer(m_context.evaluate(request.field(0), request.field(1)));
        } else if (kind == "runForEffects") {
            m_context.runForEffects(request.field(0), request.field(1));
        } else if (kind == "callShim") {
            std::vector<std::string> arguments(request.fields.begin() +
                                                   std::min<std::size_t>(1, request.fields.size()),
                                               request.fields.end());
            m_context.callShim(request.field(0), arguments);
        } else if (kind == "callFunction") {
            return answer(m_context.callFunction(request.field(0), request.field(1)));
        } else {
            return {"done", {"error", "unknown request " + kind}};
        }
        return {"done", {}};
    }

    static ScriptHostMessage answer(const ErrorOr<std::string>& result)
    {
        if (result.isError())
            return {"done", {"error", result.error().localizedDescription()}};
        return {"done", {"ok", result.value()}};
    }

    std::string bridge(const std::string& command, const std::string& payload)
    {
        if (command == "runScript") {
            auto source = parseJson(payload);
            if (m_javaScriptEnabled && !source.isError())
                m_context.runForEffects(source->stringValue(), m_context.sourceURL());
            return "null";
        }
        // The script waits for what navigations and dialogs answer; everything else it only reports.
        if (command != "navigate" && command != "dialog") {
            send({"bridge", {command, payload}});
            return "null";
        }
        auto call = std::to_string(++m_lastCall);
        send({"call", {call, command, payload}});
        auto reply = m_channel.receive();
        if (reply.isError())
            std::_Exit(0);
        if (reply->kind != "answer" || reply->field(0) != call)
            return "null";
        return reply->field(1);
    }

    void send(const ScriptHostMessage& message)
    {
        // The view has gone: nothing is left to run for.
        if (m_channel.send(message).isError())
            std::_Exit(0);
    }

    ScriptHostChannel& m_channel;
    const bool m_javaScriptEnabled;
    ScriptOnlyScriptContext m_context;
    std::uint64_t m_lastCall{0};
};

} // namespace
} // namespace platform

int main(int argc, char** argv)
{
    pid_t parent = 0;
    std::string moduleFolder;
    bool javaScriptEnabled = true;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument == "--parent" && index + 1 < argc)
            parent = static_cast<pid_t>(std::atoi(argv[++index]));
        else if (argument == "--module-folder" && index + 1 < argc)
            moduleFolder = argv[++index];
        else if (argument == "--javascript-disabled")
            javaScriptEnabled = false;
    }
    // Ends with the thread that started it, even when that thread's process is killed; a parent gone
    // before this line leaves nothing to serve.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent == 0 || ::getppid() != parent)
        return 1;

    platform::ScriptHostChannel channel(platform::channelDescriptor);
    if (!moduleFolder.empty())
        platform::setEngineModuleFolderForTesting(moduleFolder);
    auto loaded = platform::loadScriptEngine();
    if (loaded.isError()) {
        const auto& error = loaded.error();
        (void)channel.send(
            {"failed", {error.domain(), std::to_string(error.code()), error.localizedDescription()}});
        return 0;
    }
    if (channel.send({"ready", {}}).isError())
        return 0;
    platform::ScriptHost host(channel, javaScriptEnabled);
    return host.run();
}
