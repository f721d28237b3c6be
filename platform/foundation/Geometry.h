#pragma once

// Plain geometry values in points: Point, Size, Rect, EdgeInsets and AffineTransform.
// They are small copyable values with no owner; any thread may use them. Values box them, views
// lay out with them, and numbers that come from outside are checked with isFinite() before use.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

struct Point {
    double x{0};
    double y{0};

    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
    Point offsetBy(double dx, double dy) const { return {x + dx, y + dy}; }
    bool operator==(const Point&) const = default;
};

struct Size {
    double width{0};
    double height{0};

    bool isFinite() const { return std::isfinite(width) && std::isfinite(height); }
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top{0};
    double left{0};
    double bottom{0};
    double right{0};

    bool isFinite() const
    {
        return std::isfinite(top) && std::isfinite(left) && std::isfinite(bottom) && std::isfinite(right);
    }
    bool operator==(const EdgeInsets&) const = default;
};

// A rectangle whose size may be negative as given; the min/max accessors and every operation work on
// the standardized form, so a rectangle drawn "backwards" behaves like its positive twin.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin_, Size size_) : origin(origin_), size(size_) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double midX() const { return origin.x + size.width / 2; }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }

    bool isFinite() const { return origin.isFinite() && size.isFinite(); }
    bool isEmpty() const { return size.width == 0 || size.height == 0 || !isFinite(); }

    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

    // Half-open on the max edges, so adjacent rectangles never both contain a point on the seam.
    bool contains(Point point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    bool contains(const Rect& other) const
    {
        return !other.isEmpty() && !isEmpty() && other.minX() >= minX() && other.maxX() <= maxX() &&
               other.minY() >= minY() && other.maxY() <= maxY();
    }
    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

    // An empty rectangle when the two do not overlap.
    Rect intersection(const Rect& other) const
    {
        double left = std::max(minX(), other.minX());
        double top = std::max(minY(), other.minY());
        double right = std::min(maxX(), other.maxX());
        double bottom = std::min(maxY(), other.maxY());
        if (!(right > left) || !(bottom > top))
            return {};
        return {left, top, right - left, bottom - top};
    }

    // Empty rectangles add nothing to a union.
    Rect unionWith(const Rect& other) const
    {
        if (isEmpty())
            return other.standardized();
        if (other.isEmpty())
            return standardized();
        double left = std::min(minX(), other.minX());
        double top = std::min(minY(), other.minY());
        double right = std::max(maxX(), other.maxX());
        double bottom = std::max(maxY(), other.maxY());
        return {left, top, right - left, bottom - top};
    }

    Rect offsetBy(double dx, double dy) const { return {origin.offsetBy(dx, dy), size}; }

    // Insetting past the middle leaves an empty rectangle at the centre rather than a negative one.
    Rect insetBy(double dx, double dy) const
    {
        Rect rect = standardized();
        double width = std::max(0.0, rect.size.width - 2 * dx);
        double height = std::max(0.0, rect.size.height - 2 * dy);
        return {rect.midX() - width / 2, rect.midY() - height / 2, width, height};
    }
    Rect inset(const EdgeInsets& insets) const
    {
        Rect rect = standardized();
        double width = std::max(0.0, rect.size.width - insets.left - insets.right);
        double height = std::max(0.0, rect.size.height - insets.top - insets.bottom);
        return {rect.origin.x + insets.left, rect.origin.y + insets.top, width, height};
    }

    // The smallest rectangle with whole-number edges that holds this one.
    Rect integral() const
    {
        Rect rect = standardized();
        double left = std::floor(rect.minX());
        double top = std::floor(rect.minY());
        return {left, top, std::ceil(rect.maxX()) - left, std::ceil(rect.maxY()) - top};
    }

    bool operator==(const Rect&) const = default;
};

// A 2D affine transform [a b 0; c d 0; tx ty 1] applied to row vectors: x' = a*x + c*y + tx,
// y' = b*x + d*y + ty. Rotations by whole quarter turns are exact, so a view turned by 90 degrees
// keeps whole-number frames.
struct AffineTransform {
    double a{1};
    double b{0};
    double c{0};
    double d{1};
    double tx{0};
    double ty{0};

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians)
    {
        double turns = radians / (std::numbers::pi / 2);
        double nearest = std::round(turns);
        if (std::abs(turns - nearest) < 1e-12 && std::abs(nearest) < 1e15)
            return quarterTurns(static_cast<long long>(nearest));
        double cosine = std::cos(radians);
        double sine = std::sin(radians);
        return {cosine, sine, -sine, cosine, 0, 0};
    }
    // Positive turns go the way rotation() with a positive angle goes.
    static AffineTransform quarterTurns(long long count)
    {
        switch (((count % 4) + 4) % 4) {
        case 1:
            return {0, 1, -1, 0, 0, 0};
        case 2:
            return {-1, 0, 0, -1, 0, 0};
        case 3:
            return {0, -1, 1, 0, 0, 0};
        default:
            return {};
        }
    }

    bool isIdentity() const { return *this == identity(); }
    bool isFinite() const
    {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(tx) && std::isfinite(ty);
    }

    // this followed by other.
    AffineTransform concatenating(const AffineTransform& other) const
    {
        return {
            a * other.a + b * other.c,
            a * other.b + b * other.d,
            c * other.a + d * other.c,
            c * other.b + d * other.d,
            tx * other.a + ty * other.c + other.tx,
            tx * other.b + ty * other.d + other.ty,
        };
    }
    AffineTransform translatedBy(double dx, double dy) const
    {
        return translation(dx, dy).concatenating(*this);
    }
    AffineTransform scaledBy(double sx, double sy) const { return scale(sx, sy).concatenating(*this); }
    AffineTransform rotatedBy(double radians) const { return rotation(radians).concatenating(*this); }

    // A singular transform has no inverse; it is returned unchanged, as the platform does.
    AffineTransform inverted() const
    {
        double determinant = a * d - b * c;
        if (determinant == 0 || !std::isfinite(determinant))
            return *this;
        return {
            d / determinant,
            -b / determinant,
            -c / determinant,
            a / determinant,
            (c * ty - d * tx) / determinant,
            (b * tx - a * ty) / determinant,
        };
    }

    Point apply(Point point) const
    {
        return {a * point.x + c * point.y + tx, b * point.x + d * point.y + ty};
    }
    // Sizes are vectors: the translation does not move them.
    Size apply(Size size) const
    {
        return {a * size.width + c * size.height, b * size.width + d * size.height};
    }
    // The bounding box of the transformed corners.
    Rect apply(const Rect& rect) const
    {
        Rect standard = rect.standardized();
        Point corners[] = {
            apply(Point{standard.minX(), standard.minY()}),
            apply(Point{standard.maxX(), standard.minY()}),
            apply(Point{standard.minX(), standard.maxY()}),
            apply(Point{standard.maxX(), standard.maxY()}),
        };
        double left = corners[0].x;
        double right = corners[0].x;
        double top = corners[0].y;
        double bottom = corners[0].y;
        for (const Point& corner : corners) {
            left = std::min(left, corner.x);
            right = std::max(right, corner.x);
            top = std::min(top, corner.y);
            bottom = std::max(bottom, corner.y);
        }
        return {left, top, right - left, bottom - top};
    }

    bool operator==(const AffineTransform&) const = default;
};

} // namespace platform
