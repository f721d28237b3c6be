#pragma once

// What an ad view tells the ad URL stash of the loads behind its page: the ad's own fetch (so the
// stash can bind the ad's main document to the ad view before the page asks for anything), and each
// load its web view reports after it ended. Neither source keeps the responses of the redirects it
// followed, only where they led: a 302 naming the next address stands in for each, so the report
// still links every hop to the one before it. Main thread.

#include "platform/foundation/URL.h"
#include "platform/web/WebViewDelegate.h"

namespace ads {

class DVAAd;
class DVAAdURLStash;
class DVAAdView;

// The ad's original request (or its ad URL, marked as having none) under the ad's base URL as main
// document, each redirect it followed, then a 200 with the ad's response headers and its HTML as body.
void DVAReportRequestsForAd(DVAAdURLStash&, DVAAdView&, const DVAAd&);

// One load the page made, with its redirects and the status it ended with, under the given main
// document (the page the web view shows).
void DVAReportObservedResourceLoad(DVAAdURLStash&, DVAAdView&, const platform::URL& mainDocumentURL,
                                   const platform::ResourceLoad&);

} // namespace ads
