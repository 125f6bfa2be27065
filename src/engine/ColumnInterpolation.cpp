/*
 * Estimates the sky level under the columns first..last of one row as a straight line between the
 * average of the usable pixels just left of that run and the average just right of it; when only
 * one side has a usable pixel, its average stands for both ends, so the line is flat.
 */
#include "ColumnInterpolation.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

/// The mean level and mean column of the usable pixels among columns from..to of a row.
bool anchor(const float *row, int from, int to, float ceiling, double &x, double &level) {
    double sumX = 0.0, sum = 0.0;
    int count = 0;
    for (int column = from; column <= to; ++column) {
        const float v = row[column];
        if (std::isnan(v) || v >= ceiling)
            continue;
        sumX += column;
        sum += v;
        ++count;
    }
    // When no pixel is usable, x and level are left untouched and the result is false.
    if (count == 0)
        return false;
    x = sumX / count;
    level = sum / count;
    return true;
}

} // namespace

double SkyLine::at(int x) const {
    // With one side found, both ends hold the same anchor, so the line is flat and the division
    // below is never by zero.
    if (rightX == leftX)
        return leftLevel;
    // Left (10, 100) and right (20, 200) give at(15) = 100 + 100 * 5 / 10 = 150.
    return leftLevel + (rightLevel - leftLevel) * (x - leftX) / (rightX - leftX);
}

SkyLine skyLineAcross(const Image &image, int y, int first, int last, float ceiling) {
    const float *row = image.row(y);
    SkyLine line;
    const bool left = first > 0 && anchor(row, std::max(0, first - anchorColumns), first - 1, ceiling, line.leftX,
                                          line.leftLevel);
    const bool right = last + 1 < image.width && anchor(row, last + 1, std::min(image.width - 1, last + anchorColumns),
                                                        ceiling, line.rightX, line.rightLevel);
    line.found = left || right;
    if (left && !right) {
        line.rightX = line.leftX;
        line.rightLevel = line.leftLevel;
    } else if (right && !left) {
        line.leftX = line.rightX;
        line.leftLevel = line.rightLevel;
    }
    return line;
}

} // namespace engine
