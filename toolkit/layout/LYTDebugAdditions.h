// Short readable descriptions of layout constraints, naming items by their debugging keys and
// attributes, relations and priorities by name:
//   <LYTLayoutConstraint:k View:a.width == 100>
// Once registered at start-up, every platform constraint describes itself this way, whether the
// language made it or not. The name tables are built once and shared. Main thread only (the tables
// themselves are safe to read from any thread).
#pragma once

#include "platform/ui/LayoutConstraint.h"

#include <map>
#include <string>

namespace toolkit {

struct LYTDebugAdditions {
    static const std::map<int, std::string>& layoutRelationDescriptionsByValue();
    static const std::map<int, std::string>& layoutAttributeDescriptionsByValue();
    static const std::map<float, std::string>& layoutPriorityDescriptionsByValue();

    // "Class:key" for a keyed view or language constraint, otherwise "Class:0x…" (its address).
    static std::string descriptionForObject(const platform::LayoutItem*);
    static std::string descriptionForObject(const platform::LayoutConstraint&);

    static std::string descriptionForConstraint(const platform::LayoutConstraint&);

    // Makes descriptionForConstraint the description of every layout constraint of the process.
    // Called once at start-up.
    static void registerDescriptions();
};

} // namespace toolkit
