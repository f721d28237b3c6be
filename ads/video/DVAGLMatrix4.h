#pragma once

// A 4×4 float matrix as GL takes it: stored column by column, uploaded untransposed. The rotations
// turn points counter-clockwise about their axis as seen looking down it towards the origin. A plain
// value.

#include <array>
#include <cmath>

namespace ads {

struct DVAGLMatrix4 {
    // Element (row, column) is at [column * 4 + row].
    std::array<float, 16> elements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static DVAGLMatrix4 identity() { return {}; }
    static DVAGLMatrix4 rotationX(float radians)
    {
        float c = std::cos(radians), s = std::sin(radians);
        return {{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1}};
    }
    static DVAGLMatrix4 rotationY(float radians)
    {
        float c = std::cos(radians), s = std::sin(radians);
        return {{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1}};
    }
    static DVAGLMatrix4 rotationZ(float radians)
    {
        float c = std::cos(radians), s = std::sin(radians);
        return {{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    }

    float at(int row, int column) const { return elements[column * 4 + row]; }

    DVAGLMatrix4 operator*(const DVAGLMatrix4& right) const
    {
        DVAGLMatrix4 product;
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += at(row, k) * right.at(k, column);
                product.elements[column * 4 + row] = sum;
            }
        }
        return product;
    }

    bool operator==(const DVAGLMatrix4&) const = default;
};

} // namespace ads
