#pragma once

// The ad view a dmsg message came from, as the message handlers reach it. The display library's ad
// view implements it; handlers hold it weakly, since a held message may outlive its view. Main
// thread only.

#include "platform/foundation/WeakPtr.h"

namespace ads {

class DVADMSGAdView : public platform::Weakable {
protected:
    ~DVADMSGAdView() = default;
};

} // namespace ads
