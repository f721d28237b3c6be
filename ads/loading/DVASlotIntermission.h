#pragma once

// What the slot knows of the full-screen session of its ad: that one is under way. The session itself
// (its participants, the screen it takes and gives back) belongs to the display surface, which derives
// it from this. Main thread only.

namespace ads {

class DVASlotIntermission {
public:
    virtual ~DVASlotIntermission() = default;
};

} // namespace ads
