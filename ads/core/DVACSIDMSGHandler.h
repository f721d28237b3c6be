#pragma once

// Carries "instrument": the page's timings of its own making, kept by the CSI object of the ad's slot
// ("tick": a timestamp under a label, and the time since a start label as a completed variable of the
// "make_wv" action; "experiment": an experiment ID; "extra": a named value). The CSI object is the
// one the delegate (the ad-view delegate) names; with none the messages are taken and dropped.
//
// DVACSIDMSGTimings is what the handler needs of the CSI object; the telemetry library's CSI object
// stands behind it. Made by the ad-view delegate, held weakly; main thread only.

#include "ads/core/DVADMSGHandler.h"

#include <cstdint>
#include <string>

namespace ads {

class DVACSIDMSGHandler;

class DVACSIDMSGTimings {
public:
    virtual void setTimestampForLabel(int64_t timestamp, const std::string& label) = 0;
    // 0 when no timestamp is stored under the label.
    virtual int64_t timestampForLabel(const std::string& label) const = 0;
    // On the time recorder of the action:
    virtual void addCompletedVariableForAction(const std::string& action, const std::string& name,
                                               double startSeconds, double lengthSeconds) = 0;
    virtual void addExperimentIDForAction(const std::string& action, const std::string& experimentID) = 0;
    virtual void setCustomizedParameterValueForKeyForAction(const std::string& action,
                                                            const std::string& value,
                                                            const std::string& key) = 0;

protected:
    ~DVACSIDMSGTimings() = default;
};

class DVACSIDMSGHandlerDelegate {
public:
    // Null when there is no CSI object to keep the page's timings.
    virtual DVACSIDMSGTimings* CSIForDMSGHandler(DVACSIDMSGHandler&) { return nullptr; }

protected:
    ~DVACSIDMSGHandlerDelegate() = default;
};

class DVACSIDMSGHandler final : public DVADMSGHandler {
public:
    static constexpr const char* kMakeWebViewAction = "make_wv";
    static constexpr const char* kDefaultStartLabel = "native:view_create";

    explicit DVACSIDMSGHandler(platform::WeakPtr<DVACSIDMSGHandlerDelegate> delegate)
        : m_CSIDelegate(delegate)
    {
    }

protected:
    const ActionTable* actionBlockDictionary() const override;

private:
    void adViewDidReceiveCSINotification(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveTickAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveExperimentAction(DVADMSGAdView*, const platform::Dictionary&);
    void adViewDidReceiveExtraAction(DVADMSGAdView*, const platform::Dictionary&);
    DVACSIDMSGTimings* CSI();

    platform::WeakPtr<DVACSIDMSGHandlerDelegate> m_CSIDelegate;
};

} // namespace ads
