#pragma once

// What the formats library's tests share: slots whose ad views render into recording platform web
// views, made through the slot's registered maker as the display library's own maker does, and the
// names of the SDK events a page was sent. Main thread only.

#include "ads/display/DVAAdView.h"
#include "ads/display/DVADisplayTestSupport.h"
#include "ads/display/DVARecordingWebAdViewMaker.h"
#include "ads/loading/DVAMediationTestSupport.h"
#include "ads/loading/DVASlotDisplayMaker.h"
#include "platform/runloop/TestSupport.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace ads {

// Registers the recording maker for as long as it lives, then puts back the maker that was there.
class DVARecordingSlotAdViews {
public:
    DVARecordingSlotAdViews() { DVARegisterSlotDisplayMaker(maker); }
    ~DVARecordingSlotAdViews() { platform::drainMainLoop(); }
    DVARecordingSlotAdViews(const DVARecordingSlotAdViews&) = delete;
    DVARecordingSlotAdViews& operator=(const DVARecordingSlotAdViews&) = delete;

    platform::RecordingWebView& lastPage() { return maker->factory.last(); }

    std::shared_ptr<DVARecordingWebAdViewMaker> maker = std::make_shared<DVARecordingWebAdViewMaker>();

private:
    DVAScopedNeighbourRegistration<DVASlotDisplayMaker> m_registration;
};

// A visible window whose plain root controller full-screen ads are presented from.
class DVAPresentingWindow {
public:
    DVAPresentingWindow()
    {
        m_window.setRootViewController(std::make_unique<platform::ViewController>());
        m_window.makeKeyAndVisible();
    }
    platform::ViewController& root() { return *m_window.rootViewController(); }
    // Lets transitions finish and dismissed controllers go.
    static void settle()
    {
        platform::Animation::finishAllForTesting();
        platform::drainMainLoop();
    }

private:
    platform::Window m_window;
};

// The mediation library as the formats meet it, for as long as this lives: every slot made meanwhile
// gets a waterfall that records its presentations.
class DVARecordingMediation {
public:
    DVARecordingMediation() { DVARegisterSlotMediationManagerMaker(m_managers); }
    int presentations() const { return m_managers->presentations; }

private:
    class Manager final : public DVASlotMediationManager {
    public:
        explicit Manager(int& presentations) : m_presentations(presentations) {}
        platform::ErrorOr<void> readMediationResponse(const std::string&,
                                                      const platform::Dictionary&) override
        {
            return platform::Error("TestDomain", 1, "not read here");
        }
        double refreshInterval() const override { return 0; }
        void mediateForAdType(const DVAAdType&) override {}
        void cancel() override {}
        bool changeAdTypeTo(const DVAAdType&) override { return false; }
        std::optional<std::string> receivedAdapterClassName() const override { return "NetworkAdapter"; }
        void adoptReceivedConnector(std::shared_ptr<DVAMediationConnector>) override {}
        void reportManualImpression() override {}
        void presentInterstitialFromRootViewController(platform::ViewController&) override
        {
            ++m_presentations;
        }

    private:
        int& m_presentations;
    };
    struct ManagerMaker final : DVASlotMediationManagerMaker {
        std::unique_ptr<DVASlotMediationManager> makeMediationManager(std::weak_ptr<DVASlot>) override
        {
            return std::make_unique<Manager>(presentations);
        }
        int presentations{0};
    };
    DVAScopedRegistrations m_registrations;
    std::shared_ptr<ManagerMaker> m_managers = std::make_shared<ManagerMaker>();
};

// The SDK events the page received, by name, in order (a page gets them once it has loaded).
inline std::vector<std::string> DVASDKEventNames(const platform::RecordingWebView& page)
{
    std::vector<std::string> names;
    for (const auto& call : page.functionCalls())
        names.push_back(call.arguments.at(0).stringValue());
    return names;
}

} // namespace ads
