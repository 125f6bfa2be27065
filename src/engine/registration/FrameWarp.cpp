#include "engine/registration/FrameWarp.h"

#include "engine/core/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

/// The bicubic sample at column i of a window whose top-left pixel is (i + shiftX, cornerY)
/// and lies wholly inside the frame; rows summed in turn, as warpAffine sums them there.
inline float cubicInside(const Image &frame, int i, int shiftX, int cornerY, const float *w) {
    const int j = i + shiftX;
    const float *r0 = frame.row(cornerY), *r1 = frame.row(cornerY + 1), *r2 = frame.row(cornerY + 2),
                *r3 = frame.row(cornerY + 3);
    float sum = r0[j] * w[0] + r0[j + 1] * w[1] + r0[j + 2] * w[2] + r0[j + 3] * w[3];
    sum += r1[j] * w[4] + r1[j + 1] * w[5] + r1[j + 2] * w[6] + r1[j + 3] * w[7];
    sum += r2[j] * w[8] + r2[j + 1] * w[9] + r2[j + 2] * w[10] + r2[j + 3] * w[11];
    sum += r3[j] * w[12] + r3[j + 1] * w[13] + r3[j + 2] * w[14] + r3[j + 3] * w[15];
    return sum;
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

/// Bicubic overshoot clamped to the four neighbours a, b, c, d (no ringing around hot
/// pixels). A NaN neighbour blanks the sample; a NaN reached from further out stays NaN,
/// since it fails both tests.
template <bool Finite>
inline float clampToNeighbours(float v, float a, float b, float c, float d) {
    if (!Finite && (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)))
        return std::numeric_limits<float>::quiet_NaN();
    const float least = std::min(std::min(a, b), std::min(c, d));
    const float most = std::max(std::max(a, b), std::max(c, d));
    return v < least ? least : (v > most ? most : v);
}

/// Groups of four neighbouring output pixels of a run whose windows and right-hand
/// neighbours lie inside the frame: rows r0..r3 of the windows from the run's first column
/// on, clamp neighbours top and bottom likewise. Written per pixel, with each pixel's order
/// of sums, in a form the compiler turns into vector operations without a loop's set-up and
/// tail, which short runs cannot pay for.
inline void cubicClampedGroups(const float *__restrict r0, const float *__restrict r1, const float *__restrict r2,
                               const float *__restrict r3, const float *__restrict top,
                               const float *__restrict bottom, const float *weights, int groups,
                               float *__restrict out) {
    const float w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3], w4 = weights[4], w5 = weights[5],
                w6 = weights[6], w7 = weights[7], w8 = weights[8], w9 = weights[9], w10 = weights[10],
                w11 = weights[11], w12 = weights[12], w13 = weights[13], w14 = weights[14], w15 = weights[15];
    for (int g = 0; g < 4 * groups; g += 4) {
        float samples[4];
        for (int l = g; l < g + 4; ++l) {
            float sum = r0[l] * w0 + r0[l + 1] * w1 + r0[l + 2] * w2 + r0[l + 3] * w3;
            sum += r1[l] * w4 + r1[l + 1] * w5 + r1[l + 2] * w6 + r1[l + 3] * w7;
            sum += r2[l] * w8 + r2[l + 1] * w9 + r2[l + 2] * w10 + r2[l + 3] * w11;
            sum += r3[l] * w12 + r3[l + 1] * w13 + r3[l + 2] * w14 + r3[l + 3] * w15;
            samples[l - g] = clampToNeighbours<true>(sum, top[l], top[l + 1], bottom[l], bottom[l + 1]);
        }
        std::memcpy(out + g, samples, sizeof samples);
    }
}

/// The columns [first, end) of a row whose sample coordinate s(x) lies in [low, high). They
/// are one span: s is monotone along the row (a multiple of the column plus a constant,
/// and rounding keeps the order), so the span's ends are found by bisection, exactly.
template <class Coordinate>
std::pair<int, int> insideSpan(int width, const Coordinate &s, double low, double high) {
    const auto firstWhere = [width](auto &&holds) { // the first column of a monotone predicate's change
        int first = 0, count = width;
        while (count > 0) {
            const int half = count / 2;
            if (holds(first + half)) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    };
    if (width == 0 || s(width - 1) >= s(0))
        return {firstWhere([&](int x) { return s(x) < low; }), firstWhere([&](int x) { return s(x) < high; })};
    return {firstWhere([&](int x) { return s(x) >= high; }), firstWhere([&](int x) { return s(x) >= low; })};
}

} // namespace

/// Where the pixels of one output row sample the frame, as the keys that runs of
/// neighbouring pixels share. The interpolation's key is the sample point rounded to
/// 1 / 32 pixel; the clamp's is the exact point's top-left neighbour. Both are kept less
/// the column, so that along a run the sample moves by exactly one source pixel per pixel.
struct FrameWarper::RowKeys {
    std::vector<int> gridX, gridY; // sample point in 1 / 32 pixel (gridX less 32 x column)
    std::vector<int> nearX, nearY; // top-left neighbour (nearX less the column)
    std::vector<int> changes;      // not 0 where a column's keys differ from its left neighbour's

    explicit RowKeys(int width) : gridX(width), gridY(width), nearX(width), nearY(width), changes(width) {}

    /// Marks where the keys of columns [first, end) change, without branches (vectorised).
    void markChanges(int first, int end) {
        const int *gx = gridX.data(), *gy = gridY.data(), *nx = nearX.data(), *ny = nearY.data();
        int *changed = changes.data();
        for (int x = first + 1; x < end; ++x)
            changed[x] = (gx[x] ^ gx[x - 1]) | (gy[x] ^ gy[x - 1]) | (nx[x] ^ nx[x - 1]) | (ny[x] ^ ny[x - 1]);
    }

    /// The end of the run that starts at x, at most end: the next column whose keys change.
    int runEnd(int x, int end) const {
        const int *changed = changes.data();
        int next = x + 1;
        while (next + 4 <= end && (changed[next] | changed[next + 1] | changed[next + 2] | changed[next + 3]) == 0)
            next += 4;
        while (next < end && changed[next] == 0)
            ++next;
        return next;
    }
};

FrameWarper::FrameWarper(const Image &frame, const AffineTransform &frameToReference)
    : FrameWarper(frame, frameToReference, allFinite(frame)) {}

FrameWarper::FrameWarper(const Image &frame, const AffineTransform &frameToReference, bool finite)
    : frame_(frame), back_(frameToReference.inverse()), finite_(finite), gridStepX_(frame.width),
      gridStepY_(frame.width), columnX_(frame.width), columnY_(frame.width) {
    for (int x = 0; x < frame.width; ++x) {
        gridStepX_[x] = static_cast<int>(std::lrint(back_.a11 * x * (1 << positionBits))) - (x << positionBits);
        gridStepY_[x] = static_cast<int>(std::lrint(back_.a21 * x * (1 << positionBits)));
        columnX_[x] = back_.a11 * x;
        columnY_[x] = back_.a21 * x;
    }
}

void FrameWarper::warpRows(int firstRow, int rows, float *out) const {
    // Bands of rows, so that each task sets up its row keys' memory once.
    constexpr int bandRows = 16;
    parallelFor((rows + bandRows - 1) / bandRows, [&](std::ptrdiff_t band) {
        RowKeys keys(frame_.width);
        const int first = static_cast<int>(band) * bandRows, end = std::min(rows, first + bandRows);
        for (int row = first; row < end; ++row) {
            float *line = out + static_cast<std::ptrdiff_t>(row) * frame_.width;
            if (finite_)
                warpRow<true>(firstRow, row, line, keys);
            else
                warpRow<false>(firstRow, row, line, keys);
        }
    });
}

template <bool Finite>
void FrameWarper::warpRow(int firstRow, int row, float *line, RowKeys &keys) const {
    const Image &frame = frame_;
    const AffineTransform &back = back_;
    const int w = frame.width, h = frame.height, y = firstRow + row;
    // The interpolation's grid counts rows from firstRow, with the band's own offset.
    const double bandX = back.tx + back.a12 * firstRow, bandY = back.ty + back.a22 * firstRow;
    const int gridX = static_cast<int>(std::lrint((back.a12 * row + bandX) * (1 << positionBits))) + roundDelta;
    const int gridY = static_cast<int>(std::lrint((back.a22 * row + bandY) * (1 << positionBits))) + roundDelta;
    const double rowX = back.a12 * y, rowY = back.a22 * y;
    const auto sampleX = [&](int x) { return columnX_[x] + rowX + back.tx; };
    const auto sampleY = [&](int x) { return columnY_[x] + rowY + back.ty; };

    // Outside the frame there is no data. Half a pixel of slack: the edge pixels' own area
    // still counts as inside.
    const auto [firstX, endX] = insideSpan(w, sampleX, -0.5, w - 0.5);
    const auto [firstY, endY] = insideSpan(w, sampleY, -0.5, h - 0.5);
    const int first = std::max(firstX, firstY), end = std::max(first, std::min(endX, endY));
    const float blank = std::numeric_limits<float>::quiet_NaN();
    std::fill(line, line + first, blank);
    std::fill(line + end, line + w, blank);

    int *__restrict const keyGridX = keys.gridX.data(), *__restrict const keyGridY = keys.gridY.data(),
                        *__restrict const keyNearX = keys.nearX.data(), *__restrict const keyNearY = keys.nearY.data();
    {
        // Plain loops over unaliased arrays, which the compiler turns into vector operations.
        const int *__restrict const stepX = gridStepX_.data(), *__restrict const stepY = gridStepY_.data();
        const double *__restrict const columnX = columnX_.data(), *__restrict const columnY = columnY_.data();
        const double tx = back.tx, ty = back.ty;
        for (int x = first; x < end; ++x) {
            keyGridX[x] = (gridX + stepX[x]) >> (positionBits - tableBits);
            keyGridY[x] = (gridY + stepY[x]) >> (positionBits - tableBits);
        }
        // Truncation is the floor here, and takes (-0.5, 0) to 0. The sums are sampleX's and
        // sampleY's, term for term.
        for (int x = first; x < end; ++x) {
            keyNearX[x] = static_cast<int>(columnX[x] + rowX + tx) - x;
            keyNearY[x] = static_cast<int>(columnY[x] + rowY + ty);
        }
    }
    keys.markChanges(first, end);

    const CubicTable &table = cubicTable();
    const unsigned insideX = static_cast<unsigned>(std::max(w - 3, 0)), insideY = static_cast<unsigned>(std::max(h - 3, 0));
    for (int x = first; x < end;) {
        const int runEnd = keys.runEnd(x, end);
        const int runX = keyGridX[x], runY = keyGridY[x], nearX = keyNearX[x], nearY = keyNearY[x];
        const float *weights = table.weights[(runY & (tableSize - 1)) * tableSize + (runX & (tableSize - 1))];
        const int shiftX = (runX >> tableBits) - 1, cornerY = (runY >> tableBits) - 1;
        const float *top = frame.row(nearY), *bottom = frame.row(std::min(nearY + 1, h - 1));
        // The part whose windows lie wholly inside the frame, and whose right-hand
        // neighbours too, four pixels at a time; the last four may run on past the run, into
        // columns that the next runs overwrite. Frames with NaN pixels go one at a time.
        int fastFirst = runEnd, fastEnd = runEnd;
        if (Finite && static_cast<unsigned>(cornerY) < insideY) {
            const int fastLimit = std::min({end, w - 3 - shiftX, w - 1 - nearX});
            fastFirst = std::clamp(-shiftX, x, runEnd);
            const int groups = std::max(std::min((runEnd - fastFirst + 3) / 4, (fastLimit - fastFirst) / 4), 0);
            const int from = fastFirst + shiftX;
            cubicClampedGroups(frame.row(cornerY) + from, frame.row(cornerY + 1) + from, frame.row(cornerY + 2) + from,
                               frame.row(cornerY + 3) + from, top + fastFirst + nearX, bottom + fastFirst + nearX,
                               weights, groups, line + fastFirst);
            fastEnd = std::min(fastFirst + 4 * groups, runEnd);
        }
        // The rest, near the frame's edges, one pixel at a time.
        const auto single = [&](int i) {
            const int x0 = i + nearX, x1 = std::min(x0 + 1, w - 1);
            const float v = static_cast<unsigned>(cornerY) < insideY && static_cast<unsigned>(i + shiftX) < insideX
                                ? cubicInside(frame, i, shiftX, cornerY, weights)
                                : cubicAtEdge(frame, i + shiftX, cornerY, weights);
            line[i] = clampToNeighbours<Finite>(v, top[x0], top[x1], bottom[x0], bottom[x1]);
        };
        for (int i = x; i < fastFirst; ++i)
            single(i);
        for (int i = fastEnd; i < runEnd; ++i)
            single(i);
        x = runEnd;
    }
}

Image warpFrame(const Image &frame, const AffineTransform &frameToReference) {
    Image out(frame.width, frame.height);
    FrameWarper(frame, frameToReference).warpRows(0, frame.height, out.pixels.data());
    return out;
}

} // namespace engine
