/*
 * Chain words that apply a value through the kind's virtual setter and answer the receiver, so the
 * chain continues on the same constraint. A dispatcher routes a boxed value to the setter that
 * matches its type.
 */
#include "toolkit/layout/LYTConstraint.h"

#include "platform/runloop/MainThread.h"

namespace toolkit {

LYTConstraint& LYTConstraint::insets(const platform::EdgeInsets& insets)
{
    MAIN_THREAD_ONLY();
    setInsets(insets);
    return *this;
}

LYTConstraint& LYTConstraint::inset(double inset)
{
    MAIN_THREAD_ONLY();
    setInset(inset);
    return *this;
}

LYTConstraint& LYTConstraint::sizeOffset(const platform::Size& size)
{
    MAIN_THREAD_ONLY();
    setSizeOffset(size);
    return *this;
}

LYTConstraint& LYTConstraint::centerOffset(const platform::Point& point)
{
    MAIN_THREAD_ONLY();
    setCenterOffset(point);
    return *this;
}

LYTConstraint& LYTConstraint::offset(double offset)
{
    MAIN_THREAD_ONLY();
    setOffset(offset);
    return *this;
}

// Lets a boxed value of any of the four kinds serve as the constant.
LYTConstraint& LYTConstraint::valueOffset(const LYTValue& value)
{
    MAIN_THREAD_ONLY();
    setLayoutConstantWithValue(value);
    return *this;
}

void LYTConstraint::setLayoutConstantWithValue(const LYTValue& value)
{
    MAIN_THREAD_ONLY();
    // Checked in this order, the first type present wins; a value of none of these types changes
    // nothing.
    if (const double* number = value.number())
        setOffset(*number);
    else if (const platform::Point* point = value.point())
        setCenterOffset(*point);
    else if (const platform::Size* size = value.size())
        setSizeOffset(*size);
    else if (const platform::EdgeInsets* insets = value.insets())
        setInsets(*insets);
}

} // namespace toolkit
