#pragma once

// What the ping tests share: an in-memory store of the SDK's settings in which pings go directly
// (the loopback server speaks plain http, which would otherwise take the web view), and a loopback ad
// server with the fixtures a test adds. Main thread.

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace ads {

class DVAPingTestEnvironment {
public:
    DVAPingTestEnvironment()
    {
        DVASetSettingsObject("enable_http_web_view_pings", false);
        auto started = adserver::AdServer::start({});
        EXPECT_FALSE(started.isError());
        m_server = started.releaseValue();
    }
    ~DVAPingTestEnvironment()
    {
        platform::drainMainLoop();
        m_server.reset();
    }

    platform::UserDefaults& userDefaults() { return m_settings.userDefaults(); }
    adserver::AdServer& server() { return *m_server; }
    std::string url(std::string_view path) const { return m_server->url(path); }
    size_t requestCount(std::string_view path) const { return m_server->requestsForPath(path).size(); }

private:
    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server;
};

} // namespace ads
