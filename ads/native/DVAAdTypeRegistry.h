#pragma once

// The ad type registry: which class implements each ad type a publisher asks an ad loader for ("1"
// content, "2" app install, "3" custom template, "6" unified, "-1" the ad-manager banner), and which
// class builds the ad a native response names by its first ad's "type" (the format name, "native")
// and "template_id" (a number or its text: 2 app install, 1 content, 3 custom template). Two constant
// tables.
//
// Any thread.

#include "ads/loading/DVALoadable.h"

#include <memory>
#include <string_view>

namespace ads {

// Null for an id not in the table.
std::shared_ptr<DVALoadableClass> DVAAdClassForAdTypeID(std::string_view adTypeID);
// Null when the format or the template id is not in the table.
std::shared_ptr<DVALoadableClass> DVAAdClassForFormatAndType(std::string_view format, int64_t templateID);
// By the first ad of the response; null when the response has none or it names no class.
std::shared_ptr<DVALoadableClass> DVAAdClassForNativeResponse(const platform::Value& response);

// The registry as the ad loader reaches it (DVANativeAdClasses).
std::shared_ptr<DVANativeAdClasses> DVAMakeNativeAdClasses();

} // namespace ads
