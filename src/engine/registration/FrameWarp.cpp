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

/// The bicubic samples of a run of output pixels [first, last) whose 4 x 4 windows start
/// at source pixel (i + shiftX, cornerY), all at one sub-pixel position (weights w): one
/// filter along the run, which the compiler vectorises; each pixel's sums keep their order,
/// rows summed in turn.
void filterRun(const Image &frame, int shiftX, int cornerY, const float *w, int first, int last, float *line) {
    const float *r0 = frame.row(cornerY), *r1 = frame.row(cornerY + 1), *r2 = frame.row(cornerY + 2),
                *r3 = frame.row(cornerY + 3);
    const float w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4], w5 = w[5], w6 = w[6], w7 = w[7], w8 = w[8],
                w9 = w[9], w10 = w[10], w11 = w[11], w12 = w[12], w13 = w[13], w14 = w[14], w15 = w[15];
    for (int i = first; i < last; ++i) {
        const int j = i + shiftX;
        float sum = r0[j] * w0 + r0[j + 1] * w1 + r0[j + 2] * w2 + r0[j + 3] * w3;
        sum += r1[j] * w4 + r1[j + 1] * w5 + r1[j + 2] * w6 + r1[j + 3] * w7;
        sum += r2[j] * w8 + r2[j + 1] * w9 + r2[j + 2] * w10 + r2[j + 3] * w11;
        sum += r3[j] * w12 + r3[j + 1] * w13 + r3[j + 2] * w14 + r3[j + 3] * w15;
        line[i] = sum;
    }
}

/// The bicubic sample of the 4 x 4 pixels from (sx, sy) near the frame's edge, where the edge
/// pixels repeat outwards; summed one term at a time from zero, as warpAffine does there.
inline float cubicAtEdge(const Image &frame, int sx, int sy, const float *w) {
    int xs[4];
    for (int i = 0; i < 4; ++i)
        xs[i] = std::clamp(sx + i, 0, frame.width - 1);
    float sum = 0.0f;
    for (int j = 0; j < 4; ++j) {
        const float *row = frame.row(std::clamp(sy + j, 0, frame.height - 1));
        for (int i = 0; i < 4; ++i)
            sum += row[xs[i]] * w[j * 4 + i];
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
    const unsigned insideY = static_cast<unsigned>(std::max(h - 3, 0));
    // Half a pixel of slack: the edge pixels' own area still counts as inside.
    const double low = -0.5, highX = w - 0.5, highY = h - 0.5;
    parallelFor(rows, [&](std::ptrdiff_t row) {
        const int y = firstRow + static_cast<int>(row);
        float *line = out + row * w;
        const int gridX = static_cast<int>(std::lrint((back.a12 * static_cast<double>(row) + bandX) * (1 << positionBits))) + roundDelta;
        const int gridY = static_cast<int>(std::lrint((back.a22 * static_cast<double>(row) + bandY) * (1 << positionBits))) + roundDelta;
        // Interpolation, a run of pixels at a time: along a run the sample point moves by
        // exactly one source pixel per output pixel, at one sub-pixel position. A run's key is
        // its sample point in 1 / 32 pixel less the column.
        const auto keyX = [&](int x) { return (gridX + stepX_[x] - (x << positionBits)) >> (positionBits - tableBits); };
        const auto keyY = [&](int x) { return (gridY + stepY_[x]) >> (positionBits - tableBits); };
        for (int x = 0; x < w;) {
            const int runX = keyX(x), runY = keyY(x);
            int end = x + 1;
            while (end < w && keyX(end) == runX && keyY(end) == runY)
                ++end;
            const float *weights = table.weights[(runY & (tableSize - 1)) * tableSize + (runX & (tableSize - 1))];
            const int shiftX = (runX >> tableBits) - 1, cornerY = (runY >> tableBits) - 1;
            // The part whose windows lie wholly inside the frame.
            int first = end, last = end;
            if (static_cast<unsigned>(cornerY) < insideY) {
                first = std::clamp(-shiftX, x, end);
                last = std::clamp(w - 3 - shiftX, first, end);
                filterRun(frame, shiftX, cornerY, weights, first, last, line);
            }
            for (int i = x; i < first; ++i)
                line[i] = cubicAtEdge(frame, i + shiftX, cornerY, weights);
            for (int i = last; i < end; ++i)
                line[i] = cubicAtEdge(frame, i + shiftX, cornerY, weights);
            x = end;
        }
        // Along a row the source position moves by (a11, a21) per pixel.
        double sx = back.a12 * y + back.tx, sy = back.a22 * y + back.ty;
        for (int x = 0; x < w; ++x, sx += back.a11, sy += back.a21) {
            if (!(sx >= low && sx < highX && sy >= low && sy < highY)) {
                line[x] = blank;
                continue;
            }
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
            const float v = line[x];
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
