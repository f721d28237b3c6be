#include "toolkit/layout/LYTLayoutConstraint.h"

#include "toolkit/layout/LYTDebugAdditions.h"

namespace toolkit {

std::string LYTLayoutConstraint::description() const
{
    return LYTDebugAdditions::descriptionForConstraint(*this);
}

}
