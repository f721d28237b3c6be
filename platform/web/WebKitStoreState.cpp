/*
 * Owns the WebKitGTK objects behind a shared website data store: the context reference taken at
 * construction, an ephemeral network session made on first use, and the live views that new views
 * join.
 */
#include "platform/web/WebKitStoreState.h"

#include <algorithm>

namespace platform {

WebKitStoreState::~WebKitStoreState()
{
    if (m_session)
        g_object_unref(m_session);
    g_object_unref(m_context);
}

WebKitNetworkSession* WebKitStoreState::session()
{
    if (!m_session)
        m_session = webKitEngine().webkit_network_session_new_ephemeral();
    return m_session;
}

void WebKitStoreState::removeLiveView(WebKitWebView* widget)
{
    std::erase_if(m_liveViews, [widget](const LiveView& live) { return live.widget == widget; });
}

WebKitStoreState* engineStateOf(const std::shared_ptr<WebsiteDataStore>& store)
{
    return store ? static_cast<WebKitStoreState*>(store->engineState()) : nullptr;
}

} // namespace platform
