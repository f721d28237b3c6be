/*
 * Describes a language constraint with the shared formatter, so it reads like any registered
 * description.
 */
#include "toolkit/layout/LYTLayoutConstraint.h"

#include "platform/runloop/MainThread.h"
#include "toolkit/layout/LYTDebugAdditions.h"

namespace toolkit {

std::string LYTLayoutConstraint::description() const
{
    MAIN_THREAD_ONLY();
    return LYTDebugAdditions::descriptionForConstraint(*this);
}

}
