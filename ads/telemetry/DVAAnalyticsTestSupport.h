/*
 * Each stub the shared registry builds holds the same shared Record, so the bridge's calls land in
 * one place that the test reads through record(), and that Record lives as long as the library or
 * any stub still holding it. The constructor must run before the test first touches DVAAnalytics:
 * it registers the factories, sets the setting and only then drops any existing bridge. The
 * destructor undoes the registrations for all four names, whichever were made.
 */
#pragma once

// A recording app-analytics library for tests: while it lives, its classes are registered in the
// shared class registry (the exposure and screen-view reporters only when asked for) and every call
// the bridge makes is kept in order. It switches "dvas:sai:enabled" on in the SDK's current user
// defaults (tests install an in-memory store first) and forgets the bridge on both ends, so each
// test makes its own. Main thread.

#include "ads/foundation/DVASettings.h"
#include "ads/telemetry/DVAAnalytics.h"
#include "ads/telemetry/DVAStubsForAPAnalytics.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

class DVARecordingAnalyticsLibrary {
public:
    struct Event {
        std::string origin;
        std::string name;
        platform::Dictionary parameters;
    };
    struct Record {
        // Read by the Identifiers stub on every call, so a test may change it, or clear it to
        // nullopt, before the bridge asks and the bridge sees the new value.
        std::optional<std::string> adEventID{"aeid-1"};
        std::vector<Event> events;
        // "begin <unit>" and "end <unit>", in order.
        std::vector<std::string> exposures;
        // The app's current screen as the screen-view reporter keeps it.
        std::optional<std::string> screenName;
        std::optional<std::string> screenClass;
    };

    // One choice, not flags: at most one of the two reporters is ever registered, and None
    // registers neither.
    enum class Reporters { None, Exposure, ScreenView };

    explicit DVARecordingAnalyticsLibrary(Reporters reporters = Reporters::Exposure)
    {
        auto& registry = platform::ClassRegistry::shared();
        // The factories copy the shared pointer, which is valid here because the m_record
        // initializer runs before the constructor body.
        registry.registerClass<DVAStubsForAPAIdentifiers>(
            kAPAIdentifiersClassName, [record = m_record] { return std::make_unique<Identifiers>(record); });
        registry.registerClass<DVAStubsForAPAnalytics>(
            kAPAnalyticsClassName, [record = m_record] { return std::make_unique<Analytics>(record); });
        if (reporters == Reporters::Exposure) {
            registry.registerClass<DVAStubsForAPAAdExposureReporter>(
                kAPAAdExposureReporterClassName,
                [record = m_record] { return std::make_unique<Exposure>(record); });
        }
        if (reporters == Reporters::ScreenView) {
            registry.registerClass<DVAStubsForAPAScreenViewReporter>(
                kAPAScreenViewReporterClassName,
                [record = m_record] { return std::make_unique<ScreenView>(record); });
        }
        DVASetSettingsObject("dvas:sai:enabled", true);
        // Comes after the registrations and the setting, so no bridge made before them survives
        // into the test.
        DVAAnalytics::resetForTesting();
    }
    ~DVARecordingAnalyticsLibrary()
    {
        auto& registry = platform::ClassRegistry::shared();
        // Every name gets a null factory, including a reporter that was never registered for this
        // instance.
        registry.registerClass<DVAStubsForAPAIdentifiers>(kAPAIdentifiersClassName, nullptr);
        registry.registerClass<DVAStubsForAPAnalytics>(kAPAnalyticsClassName, nullptr);
        registry.registerClass<DVAStubsForAPAAdExposureReporter>(kAPAAdExposureReporterClassName, nullptr);
        registry.registerClass<DVAStubsForAPAScreenViewReporter>(kAPAScreenViewReporterClassName, nullptr);
        DVAAnalytics::resetForTesting();
    }
    // A copy's destructor would clear the registrations and reset the bridge while the original is
    // still in use.
    DVARecordingAnalyticsLibrary(const DVARecordingAnalyticsLibrary&) = delete;
    DVARecordingAnalyticsLibrary& operator=(const DVARecordingAnalyticsLibrary&) = delete;

    // Stays valid after the stubs are gone, since the library itself keeps one owner of the
    // Record.
    Record& record() { return *m_record; }

private:
    struct Identifiers final : DVAStubsForAPAIdentifiers {
        explicit Identifiers(std::shared_ptr<Record> record) : record(std::move(record)) {}
        // Fixed values, so tests can compare what the bridge sends against these literals.
        std::optional<std::string> doruvaAppID() const override { return "1:app"; }
        std::optional<std::string> appInstanceID() const override { return "instance-7"; }
        std::optional<std::string> adEventID() const override { return record->adEventID; }
        std::shared_ptr<Record> record;
    };
    struct Analytics final : DVAStubsForAPAnalytics {
        explicit Analytics(std::shared_ptr<Record> record) : record(std::move(record)) {}
        void logInternalEventWithOriginNameParameters(const std::string& origin, const std::string& name,
                                                      const platform::Dictionary& parameters) override
        {
            // Appended in call order; the parameters are copied into the record.
            record->events.push_back({origin, name, parameters});
        }
        std::shared_ptr<Record> record;
    };
    struct Exposure final : DVAStubsForAPAAdExposureReporter {
        explicit Exposure(std::shared_ptr<Record> record) : record(std::move(record)) {}
        void beginAdUnitExposure(const std::string& adUnitID) override
        {
            // Stored as a tagged string, for example "begin unit-1", so begins and ends from
            // several units interleave in one ordered list.
            record->exposures.push_back("begin " + adUnitID);
        }
        void endAdUnitExposure(const std::string& adUnitID) override
        {
            record->exposures.push_back("end " + adUnitID);
        }
        std::shared_ptr<Record> record;
    };

    struct ScreenView final : DVAStubsForAPAScreenViewReporter {
        explicit ScreenView(std::shared_ptr<Record> record) : record(std::move(record)) {}
        void setScreenNameScreenClass(const std::optional<std::string>& screenName,
                                      const std::optional<std::string>& screenClass) override
        {
            // Both fields are overwritten on each call, an absent value included, and the getter
            // returns exactly what was last set.
            record->screenName = screenName;
            record->screenClass = screenClass;
        }
        DVAScreenNameAndClass getScreenNameScreenClass() const override
        {
            return {record->screenName, record->screenClass};
        }
        std::shared_ptr<Record> record;
    };

    // Made once per library and captured by every factory, so all stubs of one library share it.
    std::shared_ptr<Record> m_record = std::make_shared<Record>();
};

} // namespace ads
