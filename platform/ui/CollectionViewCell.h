// An item of a collection view: a reusable cell. Main thread only; owned by its collection view.
#pragma once

#include "platform/ui/ReusableCell.h"

namespace platform {

class CollectionViewCell : public ReusableCell {
public:
    std::string_view className() const override { return "CollectionViewCell"; }
};

} // namespace platform
