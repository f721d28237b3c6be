#include "platform/net/NetworkThread.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

thread_local bool t_isNetworkThread = false;

std::atomic<bool> s_isStopping{false};

gpointer runNetworkThread(gpointer data)
{
    auto* context = static_cast<GMainContext*>(data);
    t_isNetworkThread = true;
    g_main_context_push_thread_default(context);
    // A flag, not g_main_loop_quit(): a quit that came before the loop started would be lost.
    while (!s_isStopping.load())
        g_main_context_iteration(context, TRUE);
    return nullptr;
}

gboolean runTask(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data)
{
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

NetworkThread& NetworkThread::shared()
{
    // Leaked on purpose: tasks may still be posted while the process exits.
    static auto* s_thread = new NetworkThread;
    return *s_thread;
}

NetworkThread::NetworkThread()
    : m_context(g_main_context_new()), m_thread(g_thread_new("network", runNetworkThread, m_context))
{
    // The thread stops before the libraries it uses tear themselves down; what is posted later never runs.
    std::atexit([] {
        auto& thread = shared();
        s_isStopping.store(true);
        g_main_context_wakeup(thread.m_context);
        g_thread_join(thread.m_thread);
    });
}

void NetworkThread::post(std::function<void()> task)
{
    // Sources of one priority run in the order they were attached, so tasks keep their order.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runTask, new std::function<void()>(std::move(task)), deleteTask);
    g_source_attach(source, m_context);
    g_source_unref(source);
}

bool NetworkThread::isCurrent() const
{
    return t_isNetworkThread;
}

void NetworkThread::assertIsCurrent([[maybe_unused]] const char* function) const
{
#ifndef NDEBUG
    if (isCurrent())
        return;
    std::fprintf(stderr, "%s must be called on the network thread\n", function);
    std::abort();
#endif
}

} // namespace platform
