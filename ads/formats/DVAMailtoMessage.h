#pragma once

// What a mailto address from an ad asks a mail program to write: one recipient as written, the copy
// and blind-copy lists, a subject and a plain-text body. Parsed from the address and written back as
// a mailto address that carries only those fields, so that nothing else an ad puts in one (a local
// file to attach, extra headers) reaches the desktop's mail program. Any thread.

#include "platform/foundation/URL.h"

#include <optional>
#include <string>
#include <vector>

namespace ads {

struct DVAMailtoMessage {
    // Null for an address that is not "mailto:".
    static std::optional<DVAMailtoMessage> fromURL(const platform::URL&);

    // The address with only these fields, each value percent-escaped.
    platform::URL mailtoURL() const;

    std::string recipient;
    std::vector<std::string> ccRecipients;
    std::vector<std::string> bccRecipients;
    std::optional<std::string> subject;
    std::optional<std::string> body;
};

} // namespace ads
