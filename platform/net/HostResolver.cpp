/*
 * Each resolve makes a Lookup held both by m_lookup and by a heap-allocated shared_ptr handed to
 * GIO, so the Lookup lives until GIO's callback runs even after the resolver is gone.
 * Lookup::finish takes the completion out before calling it, so the first finish answers and any
 * later one does nothing; cancel and the destructor rely on this, one by racing a posted Cancelled
 * answer against GIO's, the other by dropping the completion. Names refused by isPlausibleHostName
 * never reach GIO; their error is posted to the main queue so resolve answers asynchronously on
 * every path.
 */
#include "platform/net/HostResolver.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/URLError.h"
#include "platform/net/URLErrorPrivate.h"
#include "platform/runloop/MainThread.h"

#include <gio/gio.h>

namespace platform {

struct HostResolver::Lookup {
    explicit Lookup(Completion completion)
        : completion(std::move(completion)), cancellable(g_cancellable_new())
    {
    }
    ~Lookup() { g_object_unref(cancellable); }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    // Answers once; a lookup whose completion was dropped (its resolver is gone) answers nothing.
    void finish(ErrorOr<std::vector<std::string>> result)
    {
        auto answer = std::move(completion);
        // A moved-from std::function is not promised to be empty, so it is cleared explicitly to
        // make a second finish a no-op.
        completion = nullptr;
        if (answer)
            answer(std::move(result));
    }

    Completion completion;
    // Owned by the Lookup; cancelling it makes GIO end the lookup with an error instead of
    // addresses.
    GCancellable* cancellable{nullptr};
};

namespace {

bool isPlausibleHostName(const std::string& hostName)
{
    // With length -1, g_utf8_validate stops at the first NUL, so the separate NUL check is what
    // fails "bad\0name"; c_str would also cut it to "bad".
    return !hostName.empty() && hostName.find('\0') == std::string::npos &&
           g_utf8_validate(hostName.data(), -1, nullptr);
}

std::vector<std::string> addressTexts(GList* addresses)
{
    std::vector<std::string> texts;
    for (GList* item = addresses; item; item = item->next) {
        // g_inet_address_to_string returns a newly allocated string, copied into the vector and
        // freed here.
        char* text = g_inet_address_to_string(G_INET_ADDRESS(item->data));
        texts.emplace_back(text);
        g_free(text);
    }
    return texts;
}

} // namespace

HostResolver::HostResolver() = default;

HostResolver::~HostResolver()
{
    if (!m_lookup)
        return;
    // The completion goes first, so GIO's late callback, which still holds the Lookup, finishes
    // into nothing.
    m_lookup->completion = nullptr;
    g_cancellable_cancel(m_lookup->cancellable);
}

void HostResolver::resolve(std::string hostName, Completion completion)
{
    MAIN_THREAD_ONLY();
    // A lookup in flight gets its Cancelled answer before the new one starts.
    cancel();
    auto lookup = std::make_shared<Lookup>(std::move(completion));
    m_lookup = lookup;
    if (!isPlausibleHostName(hostName)) {
        // Posted rather than called, so the completion never runs inside resolve.
        DispatchQueue::main().async([lookup] {
            lookup->finish(
                makeURLError(URLErrorCode::CannotFindHost, nullptr, "The host name is not valid."));
        });
        return;
    }
    GResolver* resolver = g_resolver_get_default();
    g_resolver_lookup_by_name_async(
        resolver, hostName.c_str(), lookup->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer userData) {
            // Taking ownership frees the heap shared_ptr on every way out of the callback, ending
            // the callback's hold on the Lookup.
            std::unique_ptr<std::shared_ptr<Lookup>> holder(static_cast<std::shared_ptr<Lookup>*>(userData));
            auto& pending = **holder;
            GError* error = nullptr;
            GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
            if (!addresses) {
                // If cancel already answered, this finish finds the completion gone and does
                // nothing.
                pending.finish(makeURLError(urlErrorCodeForGError(*error), nullptr, error->message));
                g_error_free(error);
                return;
            }
            auto texts = addressTexts(addresses);
            g_resolver_free_addresses(addresses);
            pending.finish(std::move(texts));
        },
        new std::shared_ptr<Lookup>(lookup));
    // Releases the reference g_resolver_get_default returned.
    g_object_unref(resolver);
}

ErrorOr<std::vector<std::string>> HostResolver::resolveSynchronously(const std::string& hostName)
{
    if (!isPlausibleHostName(hostName))
        return makeURLError(URLErrorCode::CannotFindHost, nullptr, "The host name is not valid.");
    GResolver* resolver = g_resolver_get_default();
    GError* error = nullptr;
    // No cancellable: the call blocks until the resolver answers.
    GList* addresses = g_resolver_lookup_by_name(resolver, hostName.c_str(), nullptr, &error);
    // Released before the check so the success and failure paths both drop it.
    g_object_unref(resolver);
    if (!addresses) {
        auto failure = makeURLError(urlErrorCodeForGError(*error), nullptr, error->message);
        g_error_free(error);
        return failure;
    }
    auto texts = addressTexts(addresses);
    g_resolver_free_addresses(addresses);
    return texts;
}

void HostResolver::cancel()
{
    MAIN_THREAD_ONLY();
    if (!m_lookup)
        return;
    // The local copy keeps the Lookup alive until the posted answer runs, while m_lookup is free
    // for the next resolve.
    auto lookup = std::move(m_lookup);
    m_lookup = nullptr;
    g_cancellable_cancel(lookup->cancellable);
    // Whichever comes first, this answer or the resolver's own cancelled one, is heard; the other finds the
    // completion gone.
    DispatchQueue::main().async([lookup] { lookup->finish(makeURLError(URLErrorCode::Cancelled)); });
}

} // namespace platform
