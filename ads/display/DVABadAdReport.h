#pragma once

// The debug menu's report of a bad ad: the ad's debug dialog text, without credential and cookie
// lines (nor the lines of the headers the setting "header_to_scrub" names), posted as JSON to the
// setting "bad_ad_report_path" or the ad server's built-in endpoint. Reports go only over https (or
// plainly to this machine, where the loopback ad server listens). Fire and forget; any thread.

#include <optional>
#include <string>

namespace ads {

inline constexpr const char* kDVADefaultBadAdReportURL = "https://ads.doruva.test/s/reportAd";

// Whether a report was sent: none goes to a setting that is no usable URL.
bool DVASendBadAdReport(const std::optional<std::string>& adDebugDialogString);

} // namespace ads
