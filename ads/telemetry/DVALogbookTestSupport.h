#pragma once

// What the event-log tests share: a loopback server that serves our logging script (which uploads each
// batch it is handed to /sink/logbook), the test's own settings and cache folder, and readers of what the
// script uploaded. Header-only; test programs only.

#include "ads/foundation/DVAScopedSettings.h"
#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVALogbook.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ScopedEnvironmentForTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/runloop/TestSupport.h"
#include "tools/adserver/AdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace ads {

// The loopback server serves our logging script, which uploads each batch it is handed to the server's
// /sink/logbook; settings and the script's cache are the test's own.
class DVALogbookServerTest : public testing::Test {
protected:
    DVALogbookServerTest()
        : m_root(std::filesystem::temp_directory_path() / ("dva-logbook-" + std::to_string(::getpid()))),
          m_environment({{"XDG_CACHE_HOME", (m_root / "cache").string()}})
    {
    }
    ~DVALogbookServerTest() override
    {
        platform::drainMainLoop();
        std::filesystem::remove_all(m_root);
    }

    void configure(platform::Dictionary extra = {})
    {
        platform::Dictionary config{{"enabled", true},
                                    {"use_js_core", true},
                                    {"script_url", m_uploadServer->url("/logbook/logbook.js")},
                                    {"version", "1"},
                                    {"beacon_interval_in_sec", 3600}};
        for (const auto& [key, value] : extra)
            config.set(key, value);
        DVASetSettingsObject(kDVALogbookConfigSettingName, config);
    }

    std::shared_ptr<DVALogbook> loadedLogbook()
    {
        auto logbook = DVALogbook::create();
        EXPECT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
        return logbook;
    }

    // The batches the script uploaded, in the order it received them.
    std::vector<platform::Array> uploadedBatches() const
    {
        std::vector<std::pair<std::int64_t, platform::Array>> numbered;
        for (const auto& request : m_uploadServer->requestsForPath("/sink/logbook")) {
            auto upload = platform::parseJson(request.body);
            if (upload.isError() || !upload->isDictionary())
                continue;
            const auto& dictionary = *upload->asDictionary();
            const auto* commands = dictionary.valueForKey("commands").asArray();
            numbered.emplace_back(dictionary.valueForKey("seq").integerValue(),
                                  commands ? *commands : platform::Array{});
        }
        std::ranges::sort(numbered, {}, &std::pair<std::int64_t, platform::Array>::first);
        std::vector<platform::Array> batches;
        for (auto& [seq, commands] : numbered)
            batches.push_back(std::move(commands));
        return batches;
    }

    std::vector<platform::Array> waitForBatches(std::size_t count) const
    {
        EXPECT_TRUE(platform::spinUntil([&] { return uploadedBatches().size() >= count; }));
        return uploadedBatches();
    }

    // Has the process's own engine, which the SDK's loggers use, load the script; once per process, as
    // the engine keeps its script for good.
    void loadSharedLogbook()
    {
        m_uploadServer = &sharedLogbookServer();
        configure();
        const auto& logbook = DVALogbook::sharedInstance();
        logbook->updateIfNeeded();
        EXPECT_TRUE(platform::spinUntil([&] { return logbook->isLoaded(); }));
    }

    // Every command the script received, in order: its logbook id and its summary().
    std::vector<std::pair<std::string, std::string>> commands() const;
    // Waits until the last command received has this summary.
    bool receivedLast(std::string_view lastSummary) const
    {
        return platform::spinUntil([&] {
            auto all = commands();
            return !all.empty() && all.back().second == lastSummary;
        });
    }
    // The payload of the latest command with this summary ("slot.ad_context" gives the dictionary under
    // "ad_context").
    platform::Value payload(std::string_view wanted) const;
    // The summaries of one logger's commands, in order.
    std::vector<std::string> summariesOf(const std::string& logbookID) const
    {
        std::vector<std::string> result;
        for (const auto& [id, summary] : commands())
            if (id == logbookID)
                result.push_back(summary);
        return result;
    }

    std::filesystem::path m_root;
    platform::ScopedEnvironment m_environment;
    DVAScopedSettings m_settings;
    std::unique_ptr<adserver::AdServer> m_server =
        adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES}).releaseValue();
    // Serves the script and takes its uploads: the test's own server, or the process's one.
    adserver::AdServer* m_uploadServer = m_server.get();

private:
    // The process's own engine keeps the first script it loads, and with it the address it uploads
    // to: one server for the process, never stopped.
    static adserver::AdServer& sharedLogbookServer()
    {
        static adserver::AdServer* server =
            adserver::AdServer::start({.fixturesFolder = TPC_ADSERVER_FIXTURES}).releaseValue().release();
        return *server;
    }
};

// What one command says: "env", "experiments", "logbook.created", "slot.a", ...
inline std::string summary(const platform::Value& command)
{
    const auto* params =
        command.asDictionary() ? command.asDictionary()->valueForKey("params").asDictionary() : nullptr;
    if (!params || params->size() != 1)
        return "?";
    const auto& [component, payload] = *params->begin();
    if (!payload.isDictionary() || component == "env")
        return component;
    return component + "." + payload.asDictionary()->keys().front();
}

inline std::vector<std::pair<std::string, std::string>> DVALogbookServerTest::commands() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& batch : uploadedBatches())
        for (const auto& command : batch)
            result.emplace_back(command.asDictionary()->valueForKey("id").stringValue(), summary(command));
    return result;
}

inline platform::Value DVALogbookServerTest::payload(std::string_view wanted) const
{
    auto batches = uploadedBatches();
    for (auto batch = batches.rbegin(); batch != batches.rend(); ++batch)
        for (auto command = batch->rbegin(); command != batch->rend(); ++command) {
            if (summary(*command) != wanted)
                continue;
            const auto& params = *command->asDictionary()->valueForKey("params").asDictionary();
            return params.begin()->second.asDictionary()->begin()->second;
        }
    return {};
}

inline std::vector<std::vector<std::string>> summaries(const std::vector<platform::Array>& batches)
{
    std::vector<std::vector<std::string>> result;
    for (const auto& batch : batches) {
        std::vector<std::string> names;
        for (const auto& command : batch)
            names.push_back(summary(command));
        result.push_back(names);
    }
    return result;
}

} // namespace ads
