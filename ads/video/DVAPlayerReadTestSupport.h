#pragma once

// Test support for the video tests that play the platform player's part in reading an asset: a
// loading request and what it got back so far, and a body whose bytes show where they came from.

#include "platform/media/AssetResourceLoader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace ads {

// A body whose every byte tells its offset apart from its neighbours', so a range read from the wrong
// place shows.
inline std::string DVAPatternedBody(std::size_t length)
{
    std::string body(length, '\0');
    for (std::size_t index = 0; index < length; ++index)
        body[index] = static_cast<char>((index * 7 + index / 251) & 0xff);
    return body;
}

// A read of the platform player's, and what it got back so far.
struct DVAPlayerRead {
    DVAPlayerRead(bool contentInformation,
                  std::optional<platform::AssetResourceLoadingRequest::DataRequest> data,
                  const platform::URL& url)
        : request(std::make_shared<platform::AssetResourceLoadingRequest>(url, contentInformation, data))
    {
    }
    void collect()
    {
        auto answer = request->takeAnswer();
        if (answer.contentInformation)
            information = answer.contentInformation;
        bytes.append(answer.data.begin(), answer.data.end());
        if (!answer.data.empty())
            ++pieces;
        finished = answer.finished;
        error = answer.error;
    }
    std::shared_ptr<platform::AssetResourceLoadingRequest> request;
    std::optional<platform::AssetResourceLoadingRequest::ContentInformation> information;
    std::string bytes;
    int pieces{0};
    bool finished{false};
    std::optional<platform::Error> error;
};

} // namespace ads
