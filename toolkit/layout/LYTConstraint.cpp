#include "toolkit/layout/LYTConstraint.h"

namespace toolkit {

LYTConstraint& LYTConstraint::insets(const platform::EdgeInsets& insets)
{
    setInsets(insets);
    return *this;
}

LYTConstraint& LYTConstraint::inset(double inset)
{
    setInset(inset);
    return *this;
}

LYTConstraint& LYTConstraint::sizeOffset(const platform::Size& size)
{
    setSizeOffset(size);
    return *this;
}

LYTConstraint& LYTConstraint::centerOffset(const platform::Point& point)
{
    setCenterOffset(point);
    return *this;
}

LYTConstraint& LYTConstraint::offset(double offset)
{
    setOffset(offset);
    return *this;
}

LYTConstraint& LYTConstraint::valueOffset(const LYTValue& value)
{
    setLayoutConstantWithValue(value);
    return *this;
}

void LYTConstraint::setLayoutConstantWithValue(const LYTValue& value)
{
    if (const double* number = value.number())
        setOffset(*number);
    else if (const platform::Point* point = value.point())
        setCenterOffset(*point);
    else if (const platform::Size* size = value.size())
        setSizeOffset(*size);
    else if (const platform::EdgeInsets* insets = value.insets())
        setInsets(*insets);
}

}
