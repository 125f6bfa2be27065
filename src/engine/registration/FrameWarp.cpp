#include "engine/registration/FrameWarp.h"

#include "engine/core/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// The sample grid of the interpolation: positions are rounded to 1 / 32 pixel and the
// bicubic weights (a = -0.75) of each of the 32 x 32 sub-positions come from a table. These
// are OpenCV's own warpAffine (INTER_CUBIC) steps, kept to the bit so that resampled frames,
// and the stacks made of them, stay what they were; doing them here, fused with the clamp,
// saves that function's second pass over the frame and its own thread pool inside ours.
constexpr int tableSize = 32;      // sub-positions per pixel
constexpr int tableBits = 5;       // log2(tableSize)
constexpr int positionBits = 10;   // fixed-point bits of a position before the rounding
constexpr int roundDelta = (1 << positionBits) / tableSize / 2;

struct CubicTable {
    float weights[tableSize * tableSize][16]; // [sub-row * tableSize + sub-column][4 x 4, row by row]

    CubicTable() {
        float along[tableSize][4];
        for (int i = 0; i < tableSize; ++i) {
            const float x = static_cast<float>(i) * (1.0f / tableSize), a = -0.75f;
            along[i][0] = ((a * (x + 1.0f) - 5.0f * a) * (x + 1.0f) + 8.0f * a) * (x + 1.0f) - 4.0f * a;
            along[i][1] = ((a + 2.0f) * x - (a + 3.0f)) * x * x + 1.0f;
            along[i][2] = ((a + 2.0f) * (1.0f - x) - (a + 3.0f)) * (1.0f - x) * (1.0f - x) + 1.0f;
            along[i][3] = 1.0f - along[i][0] - along[i][1] - along[i][2];
        }
        for (int fy = 0; fy < tableSize; ++fy)
            for (int fx = 0; fx < tableSize; ++fx)
                for (int k = 0; k < 16; ++k)
                    weights[fy * tableSize + fx][k] = along[fy][k / 4] * along[fx][k % 4];
    }
};

const CubicTable &cubicTable() {
    static const CubicTable table;
    return table;
}

/// The bicubic sample of the 4 x 4 pixels from (sx, sy), rows summed in turn.
inline float cubicInside(const float *s, std::size_t stride, const float *w) {
    float sum = s[0] * w[0] + s[1] * w[1] + s[2] * w[2] + s[3] * w[3];
    s += stride;
    sum += s[0] * w[4] + s[1] * w[5] + s[2] * w[6] + s[3] * w[7];
    s += stride;
    sum += s[0] * w[8] + s[1] * w[9] + s[2] * w[10] + s[3] * w[11];
    s += stride;
    sum += s[0] * w[12] + s[1] * w[13] + s[2] * w[14] + s[3] * w[15];
    return sum;
}

/// The same near the frame's edge, where the edge pixels repeat outwards; summed one term at
/// a time.
inline float cubicAtEdge(const Image &frame, int sx, int sy, const float *w) {
    int xs[4];
    for (int i = 0; i < 4; ++i)
        xs[i] = std::clamp(sx + i, 0, frame.width - 1);
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j) {
        const float *row = frame.row(std::clamp(sy + j, 0, frame.height - 1));
        for (int i = 0; i < 4; ++i)
            sum += (row[xs[i]] - 0.0f) * w[j * 4 + i];
    }
    return sum;
}

} // namespace

FrameWarper::FrameWarper(const Image &frame, const AffineTransform &frameToReference)
    : frame_(frame), back_(frameToReference.inverse()), finite_(allFinite(frame)), stepX_(frame.width),
      stepY_(frame.width) {
    for (int x = 0; x < frame.width; ++x) {
        stepX_[x] = static_cast<int>(std::lrint(back_.a11 * x * (1 << positionBits)));
        stepY_[x] = static_cast<int>(std::lrint(back_.a21 * x * (1 << positionBits)));
    }
}

void FrameWarper::warpRows(int firstRow, int rows, float *out) const {
    const Image &frame = frame_;
    const AffineTransform &back = back_;
    const int w = frame.width, h = frame.height;
    const CubicTable &table = cubicTable();
    // The sample grid counts rows from firstRow, with the band's own offset.
    const double bandX = back.tx + back.a12 * firstRow, bandY = back.ty + back.a22 * firstRow;
    const float blank = std::numeric_limits<float>::quiet_NaN();
    const bool finite = finite_;
    const unsigned insideX = static_cast<unsigned>(std::max(w - 3, 0));
    const unsigned insideY = static_cast<unsigned>(std::max(h - 3, 0));
    // Half a pixel of slack: the edge pixels' own area still counts as inside.
    const double low = -0.5, highX = w - 0.5, highY = h - 0.5;
    parallelFor(rows, [&](std::ptrdiff_t row) {
        const int y = firstRow + static_cast<int>(row);
        float *line = out + row * w;
        const int gridX = static_cast<int>(std::lrint((back.a12 * static_cast<double>(row) + bandX) * (1 << positionBits))) + roundDelta;
        const int gridY = static_cast<int>(std::lrint((back.a22 * static_cast<double>(row) + bandY) * (1 << positionBits))) + roundDelta;
        // Along a row the source position moves by (a11, a21) per pixel.
        double sx = back.a12 * y + back.tx, sy = back.a22 * y + back.ty;
        for (int x = 0; x < w; ++x, sx += back.a11, sy += back.a21) {
            if (!(sx >= low && sx < highX && sy >= low && sy < highY)) {
                line[x] = blank;
                continue;
            }
            const int fineX = (gridX + stepX_[x]) >> (positionBits - tableBits);
            const int fineY = (gridY + stepY_[x]) >> (positionBits - tableBits);
            const float *weights = table.weights[(fineY & (tableSize - 1)) * tableSize + (fineX & (tableSize - 1))];
            const int cornerX = (fineX >> tableBits) - 1, cornerY = (fineY >> tableBits) - 1;
            const float v = static_cast<unsigned>(cornerX) < insideX && static_cast<unsigned>(cornerY) < insideY
                                ? cubicInside(frame.row(cornerY) + cornerX, static_cast<std::size_t>(w), weights)
                                : cubicAtEdge(frame, cornerX, cornerY, weights);
            // Truncation is the floor here except on (-0.5, 0), which the clamp takes to 0.
            const int x0 = std::max(static_cast<int>(sx), 0), x1 = std::min(x0 + 1, w - 1);
            const int y0 = std::max(static_cast<int>(sy), 0), y1 = std::min(y0 + 1, h - 1);
            const float *top = frame.row(y0), *bottom = frame.row(y1);
            const float a = top[x0], b = top[x1], c = bottom[x0], d = bottom[x1];
            if (!finite && (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))) {
                line[x] = blank;
                continue;
            }
            // Bicubic overshoot is clamped to the four neighbours (no ringing around hot
            // pixels); a NaN reached from further out stays NaN, since it fails both tests.
            const float least = std::min(std::min(a, b), std::min(c, d));
            const float most = std::max(std::max(a, b), std::max(c, d));
            line[x] = v < least ? least : (v > most ? most : v);
        }
    });
}

Image warpFrame(const Image &frame, const AffineTransform &frameToReference) {
    Image out(frame.width, frame.height);
    FrameWarper(frame, frameToReference).warpRows(0, frame.height, out.pixels.data());
    return out;
}

} // namespace engine
