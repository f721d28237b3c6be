#pragma once

// A banner's ad: an ad whose dictionary may also carry the server's refresh rate. Main thread only.

#include "ads/loading/DVAAd.h"

namespace ads {

class DVABannerAd : public DVAAd {
public:
    static std::unique_ptr<DVABannerAd> initWithDictionary(const platform::Dictionary& dictionary);

protected:
    void readDictionary(const platform::Dictionary& dictionary) override;
};

} // namespace ads
