#include "platform/foundation/FifoForTesting.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool makeFifoForTesting(const std::filesystem::path& path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

bool returnsWithoutWaitingOnFifo(const std::filesystem::path& fifo, const std::function<void()>& use)
{
    auto done = std::async(std::launch::async, use);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // A reader that comes and stays releases a writer waiting in open (and keeps its writes from
    // raising SIGPIPE); a writer that opens and closes the FIFO releases a reader waiting in open, then
    // ends its read.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    done.wait();
    if (reader >= 0)
        ::close(reader);
    return false;
}

} // namespace platform
