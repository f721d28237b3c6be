// Readable failure messages for geometry values in tests. Test support (platform_ui_testsupport).
#pragma once

#include "platform/foundation/Geometry.h"

#include <ostream>

namespace platform {

inline void PrintTo(const Rect& rect, std::ostream* stream)
{
    *stream << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
}

inline void PrintTo(const Size& size, std::ostream* stream)
{
    *stream << "(" << size.width << " x " << size.height << ")";
}

inline void PrintTo(const Point& point, std::ostream* stream)
{
    *stream << "(" << point.x << ", " << point.y << ")";
}

} // namespace platform
