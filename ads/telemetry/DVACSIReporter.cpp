/*
 * Builds and sends one CSI report per recorder. URLForTimeRecorder assembles the query from the
 * configuration, the app's bundle id, the recorder's parameters and experiment ids and its valid
 * completed variables, removing each variable it lists. reportTimeRecorderCompletionBlock checks
 * sampling, builds that URL and sends it once with the shared user agent. Because building the URL
 * changes the recorder, a second URL carries none of the first one's timings.
 */
#include "ads/telemetry/DVACSIReporter.h"

#include "ads/foundation/DVAApplication.h"
#include "ads/foundation/DVANetwork.h"
#include "ads/foundation/DVAURLHelpers.h"
#include "ads/foundation/DVAURLRequest.h"
#include "platform/foundation/StringUtilities.h"

#include <cmath>

namespace ads {

std::optional<platform::URL> DVACSIReporter::URLForTimeRecorder(DVACSITimeRecorder& recorder) const
{
    auto completed = recorder.completedVariables();
    if (completed.empty())
        return std::nullopt;
    auto server = platform::URL::parse(m_configuration->server());
    // Returns before anything is removed, so a bad or non-HTTP server leaves the recorder's
    // variables in place.
    if (server.isError() || !DVAURLIsHTTPOrHTTPS(*server))
        return std::nullopt;

    platform::Dictionary parameters;
    parameters.set("s", m_configuration->serviceName());
    parameters.set("v", m_configuration->version());
    parameters.set("action", recorder.action());
    parameters.set("app", DVAApplication::sharedInstance().mainBundleIdentifier());
    // Set after the standard keys, so a customized "s", "v", "action" or "app" replaces them,
    // while "e" and "it", set later, replace any customized value of the same name.
    for (const auto& [key, value] : recorder.customizedParameters())
        parameters.set(key, value);
    if (auto experimentIDs = recorder.experimentIDs(); !experimentIDs.empty())
        parameters.set("e", platform::joined(experimentIDs, ","));
    std::vector<std::string> timings;
    for (const auto& [key, variable] : completed) {
        if (!variable->isValid())
            continue;
        // Seconds times 1000, rounded half away from zero: 1.2346 gives "ttc_ios.1235" and 0.0015
        // gives "rur_ios.2".
        timings.push_back(variable->name() + "." + std::to_string(std::llround(variable->length() * 1000)));
        // Reported once: the listed variable leaves the recorder; invalid ones stay and are never listed.
        recorder.removeCompletedVariableForKey(key);
    }
    // Always present, even with no valid variable, and then empty.
    parameters.set("it", platform::joined(timings, ","));
    return DVAURLByAppendingQueryParameters(*server, parameters);
}

void DVACSIReporter::reportTimeRecorderCompletionBlock(DVACSITimeRecorder& recorder,
                                                       DVAURLRequestCompletion completion) const
{
    // An unsampled configuration builds no URL, so the recorder keeps its variables.
    if (!m_configuration->reportingEnabled())
        return;
    auto url = URLForTimeRecorder(recorder);
    if (!url)
        return;
    platform::URLRequest request(*url);
    request.setMaximumResponseSize(DVAMaximumResponseSize());
    if (auto userAgent = DVANetwork::sharedInstance().userAgentString(); !userAgent.empty())
        request.setValueForHTTPHeaderField(userAgent, "User-Agent");
    DVASendAsynchronousURLRequest(std::move(request), DVABodyLoggingLevel::DigestAndLength, {},
                                  [completion = std::move(completion)](auto result) {
                                      if (completion)
                                          completion(std::move(result));
                                  });
}

} // namespace ads
