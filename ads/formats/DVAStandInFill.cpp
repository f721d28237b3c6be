#include "ads/formats/DVAStandInFill.h"

namespace ads {

namespace {

DVAStandInFill s_outcome{DVAStandInFill::Never};

}

DVAStandInFill DVAStandInFillOutcome()
{
    return s_outcome;
}

void DVASetStandInFillOutcome(DVAStandInFill outcome)
{
    s_outcome = outcome;
}

} // namespace ads
