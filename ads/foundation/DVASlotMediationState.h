#pragma once

// The mediation state of the slot whose request the application counts; the slot answers it.
// Read on the caller's thread.

namespace ads {

class DVASlotMediationState {
public:
    virtual ~DVASlotMediationState() = default;
    virtual bool isBeingMediated() const = 0;
    virtual bool isMediating() const = 0;
};

} // namespace ads
