#pragma once

// Who has an ad request in flight, as the application counts it ("crqc"): an identifier that no
// other requester of the process ever gets, since addresses are reused and identifiers are not. A
// requester that goes away while its request is still counted ends it, so a freed requester never
// leaves the count raised. The object that loads ads owns one and uses it from one thread at a time.

#include <cstdint>
#include <memory>

namespace ads {

class DVAApplication;

class DVARequester {
public:
    DVARequester();
    ~DVARequester();
    DVARequester(const DVARequester&) = delete;
    DVARequester& operator=(const DVARequester&) = delete;

    uint64_t identifier() const { return m_identifier; }

private:
    friend class DVAApplication;

    const uint64_t m_identifier;
    // The application counting this requester's request, while it may be.
    std::weak_ptr<DVAApplication> m_countedBy;
};

} // namespace ads
