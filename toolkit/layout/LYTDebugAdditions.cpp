/*
 * Builds the readable text of any layout constraint from shared name tables and installs that
 * builder as the process-wide description. descriptionForConstraint writes the first item and
 * attribute, the relation, an optional second side, the multiplier, the constant and the priority.
 * Each item is named through descriptionForObject, by key or, failing that, by address. Lookups
 * that miss print a question mark for attributes and relations, and a number for priorities.
 */
#include "toolkit/layout/LYTDebugAdditions.h"

#include "platform/runloop/MainThread.h"
#include "platform/ui/View.h"
#include "toolkit/layout/LYTLayoutConstraint.h"
#include "toolkit/layout/LYTViewState.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace toolkit {

namespace {

std::string formatG(double value)
{
    char buffer[64];
    // %g keeps six significant digits and drops trailing zeros, so 0.5 prints as 0.5 and 100 as
    // 100.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string formatAddress(const void* address)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address);
    return buffer;
}

// The shortest text that reads back as the same number, as a boxed number prints itself.
std::string formatShortest(double value)
{
    char buffer[64];
    // With no format given, to_chars picks the shortest form that reads back the same, so 999
    // prints as 999.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string keyed(std::string_view className, const std::string& key, const void* address)
{
    // An empty key counts as no key.
    return std::string(className) + ":" + (key.empty() ? formatAddress(address) : key);
}

} // namespace

const std::map<int, std::string>& LYTDebugAdditions::layoutRelationDescriptionsByValue()
{
    static const std::map<int, std::string> table{
        {0, "=="},
        {1, ">="},
        {-1, "<="},
    };
    return table;
}

const std::map<int, std::string>& LYTDebugAdditions::layoutAttributeDescriptionsByValue()
{
    static const std::map<int, std::string> table = [] {
        // Baseline and last baseline share value 11; the first entry keeps it.
        const std::pair<int, const char*> entries[] = {
            {3, "top"},
            {1, "left"},
            {4, "bottom"},
            {2, "right"},
            {5, "leading"},
            {6, "trailing"},
            {7, "width"},
            {8, "height"},
            {9, "centerX"},
            {10, "centerY"},
            {11, "baseline"},
            {12, "firstBaseline"},
            {11, "lastBaseline"},
            {13, "leftMargin"},
            {14, "rightMargin"},
            {15, "topMargin"},
            {16, "bottomMargin"},
            {17, "leadingMargin"},
            {18, "trailingMargin"},
            {19, "centerXWithinMargins"},
            {20, "centerYWithinMargins"},
        };
        std::map<int, std::string> built;
        for (auto& [value, name] : entries)
            built.emplace(value, name);
        return built;
    }();
    return table;
}

const std::map<float, std::string>& LYTDebugAdditions::layoutPriorityDescriptionsByValue()
{
    static const std::map<float, std::string> table{
        {750.0f, "high"}, {250.0f, "low"}, {500.0f, "medium"}, {1000.0f, "required"}, {50.0f, "fitting size"},
    };
    return table;
}

std::string LYTDebugAdditions::descriptionForObject(const platform::LayoutItem* item)
{
    MAIN_THREAD_ONLY();
    if (!item)
        return "(null)";
    // Views answer a key; layout guides do not.
    if (auto* view = dynamic_cast<const platform::View*>(item))
        return keyed(view->className(), lyt_key(*view), view);
    return keyed(item->className(), {}, item);
}

std::string LYTDebugAdditions::descriptionForObject(const platform::LayoutConstraint& constraint)
{
    MAIN_THREAD_ONLY();
    if (auto* keyedConstraint = dynamic_cast<const LYTLayoutConstraint*>(&constraint))
        return keyed(constraint.className(), keyedConstraint->lyt_key(), &constraint);
    return keyed(constraint.className(), {}, &constraint);
}

std::string LYTDebugAdditions::descriptionForConstraint(const platform::LayoutConstraint& constraint)
{
    MAIN_THREAD_ONLY();
    auto attributeName = [](platform::LayoutAttribute attribute) {
        auto& names = layoutAttributeDescriptionsByValue();
        auto found = names.find(static_cast<int>(attribute));
        return found == names.end() ? std::string("?") : found->second;
    };

    std::string text = "<" + descriptionForObject(constraint);
    text += " " + descriptionForObject(constraint.firstItem());
    // An attribute equal to NotAnAttribute prints no suffix, leaving just the item.
    if (constraint.firstAttribute() != platform::LayoutAttribute::NotAnAttribute)
        text += "." + attributeName(constraint.firstAttribute());
    auto& relations = layoutRelationDescriptionsByValue();
    auto relation = relations.find(static_cast<int>(constraint.relation()));
    text += " " + (relation == relations.end() ? std::string("?") : relation->second);
    if (constraint.secondItem())
        text += " " + descriptionForObject(constraint.secondItem());
    if (constraint.secondAttribute() != platform::LayoutAttribute::NotAnAttribute)
        text += "." + attributeName(constraint.secondAttribute());
    // Only a multiplier other than 1 is shown; for example, 0.5 gives " * 0.5".
    if (constraint.multiplier() != 1.0)
        text += " * " + formatG(constraint.multiplier());
    double constant = constraint.constant();
    // With no second attribute, the constant is the whole right side and always prints, even 0.
    // Otherwise it prints only when nonzero, with its sign as an operator, so -8 reads " - 8".
    if (constraint.secondAttribute() == platform::LayoutAttribute::NotAnAttribute)
        text += " " + formatG(constant);
    else if (constant != 0)
        text += std::string(constant < 0 ? " - " : " + ") + formatG(std::fabs(constant));
    // Required priority is the default and is left out; 750 reads " ^high" and 999 reads " ^999".
    if (constraint.priority() != platform::LayoutPriorityRequired) {
        auto& priorities = layoutPriorityDescriptionsByValue();
        auto found = priorities.find(constraint.priority());
        text += " ^" + (found != priorities.end() ? found->second : formatShortest(constraint.priority()));
    }
    return text + ">";
}

void LYTDebugAdditions::registerDescriptions()
{
    // Stores a plain function pointer for the whole process; the tests pass null to reset it.
    platform::LayoutConstraint::setDescriptionProvider(&descriptionForConstraint);
}

} // namespace toolkit
