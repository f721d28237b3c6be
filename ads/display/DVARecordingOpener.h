#pragma once

// The test double of the click-through opener: it records what it was asked to open, in order, as
// "app <url>", "email <url>" or "sms <url>". A slot double beside it answers the click test's
// questions and records clicks. Test support (ads_display_testsupport); main thread only.

#include "ads/display/DVAOpener.h"

#include <string>
#include <vector>

namespace ads {

class DVARecordingOpener final : public DVAOpener {
public:
    explicit DVARecordingOpener(std::vector<std::string>& opened) : m_opened(opened) {}

    void openApp(const platform::URL& url) override { m_opened.push_back("app " + url.absoluteString()); }
    void openEmailComposer(const platform::URL& url) override
    {
        m_opened.push_back("email " + url.absoluteString());
    }
    void openSmsComposer(const platform::URL& url) override
    {
        m_opened.push_back("sms " + url.absoluteString());
    }

private:
    std::vector<std::string>& m_opened;
};

class DVARecordingOpenerSlot final : public platform::Weakable, public DVAOpenerSlot {
public:
    DVASlotState state() const override { return slotState; }
    uint64_t timeLastLoaded() const override { return lastLoaded; }
    void adWasClicked() override { ++clicks; }
    platform::URL gestureClickURLWithURL(const platform::URL& url) override
    {
        return platform::URL::parse("https://click.example.test/aclk?adurl=" + url.absoluteString())
            .releaseValue();
    }

    DVASlotState slotState{DVASlotState::ValidAd};
    uint64_t lastLoaded{0};
    int clicks{0};
};

} // namespace ads
