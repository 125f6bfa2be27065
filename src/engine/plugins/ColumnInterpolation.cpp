/*
 * Builds the sky line across a gap in one row from the pixels just either side. Each side's anchor
 * is the median level and mean column of up to anchorColumns usable pixels, and SkyLine::at
 * interpolates linearly between the two anchors.
 */
#include "engine/plugins/ColumnInterpolation.h"

#include "engine/core/PixelStatistics.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

/// The median level and mean column of the usable pixels among columns from..to of a
/// row: a median, so that a faint star beside the trail does not lift the fill.
bool anchor(const float *row, int from, int to, float ceiling, double &x, double &level) {
    float values[anchorColumns];
    double sumX = 0.0;
    int count = 0;
    // The loop stops once anchorColumns pixels are kept, so values cannot overflow; skipped pixels
    // do not widen the window past to.
    for (int column = from; column <= to && count < anchorColumns; ++column) {
        const float v = row[column];
        if (std::isnan(v) || v >= ceiling)
            continue;
        sumX += column;
        values[count++] = v;
    }
    if (count == 0)
        return false;
    x = sumX / count;
    level = medianInPlace(values, static_cast<std::size_t>(count));
    return true;
}

} // namespace

double SkyLine::at(int x) const {
    // A one-sided line has both ends at one column, where the formula would divide by zero; it is
    // level there.
    if (rightX == leftX)
        return leftLevel;
    return leftLevel + (rightLevel - leftLevel) * (x - leftX) / (rightX - leftX);
}

SkyLine skyLineAcross(const Image &image, int y, int first, int last, float ceiling, double skySigma) {
    const float *row = image.row(y);
    SkyLine line;
    bool left = first > 0 && anchor(row, std::max(0, first - anchorColumns), first - 1, ceiling, line.leftX,
                                    line.leftLevel);
    bool right = last + 1 < image.width && anchor(row, last + 1, std::min(image.width - 1, last + anchorColumns),
                                                  ceiling, line.rightX, line.rightLevel);
    if (left && right && skySigma > 0.0 && std::abs(line.leftLevel - line.rightLevel) > sideAgreement * skySigma)
        (line.leftLevel > line.rightLevel ? left : right) = false;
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
