#pragma once

// The ad server the SDK works with (its core page, the CSI and crash reports): the base URL the host
// app names at start-up, checked once by the SDK's start-up and handed to every library that needs
// it. Only an https server, or a plain http one on this machine (the local ad server), is usable: the
// SDK runs the core page's script from it. A value; any thread.

#include "platform/foundation/ErrorOr.h"
#include "platform/foundation/URL.h"

#include <string>
#include <string_view>

namespace ads {

class DVAAdServer {
public:
    // An error when the text is no URL, or names a server that is not usable.
    static platform::ErrorOr<DVAAdServer> parse(std::string_view baseURL);

    // Without trailing slashes ("http://127.0.0.1:8080").
    const std::string& baseURL() const { return m_baseURL; }
    // The base URL followed by `path` ("/csi").
    platform::ErrorOr<platform::URL> URLForPath(std::string_view path) const;

private:
    explicit DVAAdServer(std::string baseURL) : m_baseURL(std::move(baseURL)) {}

    std::string m_baseURL;
};

} // namespace ads
