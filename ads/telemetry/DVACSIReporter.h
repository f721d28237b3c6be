#pragma once

// Turns one time recorder into one CSI report: a GET of the configuration's server with the
// recorder's action, parameters, experiment ids and valid completed variables as the query. The
// variables listed are taken out of the recorder. Nothing is sent, and nobody is called back, when the
// configuration was not sampled in or no variable has completed. A report is sent once, never retried.
// Any thread; the completion runs on the main thread.

#include "ads/telemetry/DVACSIConfiguration.h"
#include "ads/telemetry/DVACSITimeRecorder.h"
#include "ads/telemetry/DVAURLConnection.h"
#include "platform/foundation/URL.h"

#include <memory>
#include <optional>

namespace ads {

class DVACSIReporter {
public:
    explicit DVACSIReporter(std::shared_ptr<const DVACSIConfiguration> configuration)
        : m_configuration(std::move(configuration))
    {
    }

    std::optional<platform::URL> URLForTimeRecorder(DVACSITimeRecorder& recorder) const;

    // The completion may be empty.
    void reportTimeRecorderCompletionBlock(DVACSITimeRecorder& recorder,
                                           DVAURLRequestCompletion completion) const;

private:
    std::shared_ptr<const DVACSIConfiguration> m_configuration;
};

} // namespace ads
