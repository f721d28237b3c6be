#pragma once

// The ad view a dmsg message came from, as the message handlers reach it. The display library's ad
// view implements it; handlers hold it weakly, since a held message may outlive its view. Main
// thread only.

#include "platform/foundation/WeakPtr.h"

namespace ads {

class DVAAdViewViewabilityReporter;

class DVADMSGAdView : public platform::Weakable {
public:
    // What the page switches its own Viewability updates with; none for a view without one.
    virtual DVAAdViewViewabilityReporter* viewabilityReporter() { return nullptr; }

protected:
    ~DVADMSGAdView() = default;
};

} // namespace ads
