/*
 * Starts the script host as a child process and keeps this side of a Unix socket pair to it. spawn
 * finds the program, makes the socket pair close-on-exec, and has posix_spawn put the child's end
 * on descriptor 3, with standard input read from /dev/null. It passes this process's pid so the
 * host can check that its parent started it. The destructor sends SIGKILL and then reaps the
 * child, so destroying the object ends the process.
 */
#include "platform/web/ScriptHostProcess.h"

#include "platform/web/EngineModules.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

// The descriptor the host reads its channel from.
constexpr int hostChannelDescriptor = 3;

Error spawnError(std::string description)
{
    return Error("TPCWebEngineErrorDomain", 3, std::move(description));
}

} // namespace

ErrorOr<std::unique_ptr<ScriptHostProcess>> ScriptHostProcess::spawn(bool javaScriptEnabled)
{
    auto program = TRY(scriptHostProgram());
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return spawnError(std::string("The script host's socket could not be made: ") + std::strerror(errno));
    // dup2 onto itself would keep close-on-exec, and the host would start without its channel.
    if (sockets[1] == hostChannelDescriptor) {
        // F_DUPFD_CLOEXEC takes the lowest free descriptor from 4 up. If it fails, moved is -1,
        // and the spawn below reports EMFILE without starting anything.
        int moved = ::fcntl(sockets[1], F_DUPFD_CLOEXEC, hostChannelDescriptor + 1);
        ::close(sockets[1]);
        sockets[1] = moved;
    }

    std::vector<std::string> arguments{program.string(), "--parent", std::to_string(::getpid())};
    if (auto folder = engineModuleFolderForTesting(); !folder.empty()) {
        arguments.push_back("--module-folder");
        arguments.push_back(folder.string());
    }
    if (!javaScriptEnabled)
        arguments.push_back("--javascript-disabled");
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], hostChannelDescriptor);
    pid_t pid = 0;
    // posix_spawn returns an error number and does not set errno, which is why strerror reads
    // `failed`.
    int failed =
        sockets[1] < 0 ? EMFILE : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This copy of the child's end is closed whether the spawn worked or not. Kept open, it would
    // stop this side from seeing the socket close when the host dies.
    if (sockets[1] >= 0)
        ::close(sockets[1]);
    if (failed) {
        ::close(sockets[0]);
        return spawnError("The script host " + program.string() +
                          " could not be started: " + std::strerror(failed));
    }
    return std::unique_ptr<ScriptHostProcess>(new ScriptHostProcess(pid, sockets[0]));
}

ScriptHostProcess::ScriptHostProcess(pid_t pid, int socket) : m_pid(pid), m_channel(socket) {}

ScriptHostProcess::~ScriptHostProcess()
{
    kill();
    // Only a wait interrupted by a signal is retried; reaping leaves no zombie behind.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void ScriptHostProcess::kill() const
{
    ::kill(m_pid, SIGKILL);
}

} // namespace platform
