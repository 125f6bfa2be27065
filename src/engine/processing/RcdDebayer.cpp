// Ratio corrected demosaicing (RCD). Chosen for star fields: it was made for round, small,
// bright objects such as stars, where edge-directed methods (VNG, AHD) pick a direction
// that a round profile does not have and leave zipper and colour fringes around the star;
// RCD weighs the vertical and horizontal (then the two diagonal) estimates by how smooth
// the mosaic is along each, and corrects green by the ratio of local low-pass levels, so
// a star's colour stays its own out to its wings. It is also cheap: a few passes over the
// frame with small neighbourhoods, no iteration.
//
// The passes, each over row blocks on all cores and each finished before the next:
//  1. the vertical/horizontal discrimination of every pixel from squared 7-tap high passes,
//     the diagonal one of every red/blue site, and a 3 x 3 low pass at red/blue sites;
//  2. green at red and blue sites, ratio corrected;
//  3. blue at red sites and red at blue sites from diagonal colour differences;
//  4. red and blue at green sites from cardinal colour differences.
// Pixels within kMargin of the edge, and within 1 of a blank pixel, are bilinear.

#include "engine/core/ParallelRows.h"
#include "engine/processing/DebayerMethods.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr int kMargin = 5;     // the widest reach of the passes, from the edge
constexpr int kBlockRows = 32; // rows per parallel task

/// The frame the passes read, with the constants that scale with its levels.
struct Frame {
    const float *cfa; // the mosaic, blank pixels filled
    int w, h;
    float floor, ceiling; // lowest and highest level: the ratio correction works above floor
    float eps, epsSq;     // keep the weights finite on flat sky, small beside any real signal
};

/// Index of a red/blue site in the half-width planes (one such site per column pair).
inline std::size_t halfIndex(const Frame &f, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>((f.w + 1) / 2) + static_cast<std::size_t>(x / 2);
}

/// The squared response of a 7-tap high pass (1 -3 -1 6 -1 -3 1) along `step`: large where
/// the mosaic changes across that direction, including from one colour to the next.
inline float highPassSquared(const float *p, std::ptrdiff_t step) {
    const float v = (p[-3 * step] - p[-step] - p[step] + p[3 * step]) - 3.0f * (p[-2 * step] + p[2 * step]) + 6.0f * p[0];
    return v * v;
}

/// a + weight * (b - a): exact when a == b, so flat fields come back unchanged.
inline float mix(float weight, float a, float b) { return a + weight * (b - a); }

/// The direction weight at (x, y) of a discrimination plane, or the mean of its four
/// diagonal neighbours when they agree on a direction more strongly.
inline float refinedDirection(float centre, float nw, float ne, float sw, float se) {
    const float around = 0.25f * (nw + ne + sw + se);
    return std::fabs(0.5f - centre) < std::fabs(0.5f - around) ? around : centre;
}

/// Runs body(y0, y1) over the rows [from, to) cut in blocks [y0, y1), the blocks on all cores.
template <class Body>
void blockRows(int from, int to, Body &&body) {
    if (to <= from)
        return;
    parallelRows((to - from + kBlockRows - 1) / kBlockRows, [&](int block) {
        const int y0 = from + block * kBlockRows;
        body(y0, std::min(y0 + kBlockRows, to));
    });
}

int firstRedOrBlue(const BayerPattern &pattern, int y) { return pattern.colourAt(0, y) == CfaColour::Green ? 1 : 0; }

/// Pass 1: vhDir (every pixel, 4 from the edge), pqDir and lowPass (red/blue sites).
void discriminate(const Frame &f, const BayerPattern &pattern, std::vector<float> &vhDir, std::vector<float> &pqDir,
                  std::vector<float> &lowPass) {
    const std::ptrdiff_t w = f.w;
    blockRows(1, f.h - 1, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 1 + (firstRedOrBlue(pattern, y) ^ 1); x < f.w - 1; x += 2) {
                const float *c = f.cfa + y * w + x;
                lowPass[halfIndex(f, x, y)] = (c[0] - f.floor) + 0.5f * ((c[-w] + c[w] + c[-1] + c[1]) - 4.0f * f.floor) +
                                              0.25f * ((c[-w - 1] + c[-w + 1] + c[w - 1] + c[w + 1]) - 4.0f * f.floor);
            }
    });
    // Work on rows 4..h-4; the high passes of the rows either side are needed too.
    blockRows(4, f.h - 4, [&](int y0, int y1) {
        const int rows = y1 - y0 + 2;
        std::vector<float> vertical(static_cast<std::size_t>(rows) * f.w), diagonalP(vertical.size()),
            diagonalQ(vertical.size()), horizontal(static_cast<std::size_t>(f.w));
        for (int y = y0 - 1; y < y1 + 1; ++y) {
            const std::size_t r = static_cast<std::size_t>(y - y0 + 1) * f.w;
            for (int x = 3; x < f.w - 3; ++x)
                vertical[r + x] = highPassSquared(f.cfa + y * w + x, w);
            for (int x = 3 + ((firstRedOrBlue(pattern, y) ^ 3) & 1); x < f.w - 3; x += 2) {
                const float *c = f.cfa + y * w + x;
                diagonalP[r + x] = highPassSquared(c, w + 1);
                diagonalQ[r + x] = highPassSquared(c, w - 1);
            }
        }
        for (int y = y0; y < y1; ++y) {
            const float *rowIn = f.cfa + y * w;
            for (int x = 3; x < f.w - 3; ++x)
                horizontal[static_cast<std::size_t>(x)] = highPassSquared(rowIn + x, 1);
            const float *above = vertical.data() + static_cast<std::size_t>(y - y0) * f.w;
            const float *here = above + f.w, *below = here + f.w;
            for (int x = 4; x < f.w - 4; ++x) {
                const float v = std::max(f.epsSq, above[x] + here[x] + below[x]);
                const float hz = std::max(f.epsSq, horizontal[x - 1] + horizontal[x] + horizontal[x + 1]);
                vhDir[static_cast<std::size_t>(y) * f.w + x] = v / (v + hz);
            }
            const float *pAbove = diagonalP.data() + static_cast<std::size_t>(y - y0) * f.w;
            const float *qAbove = diagonalQ.data() + static_cast<std::size_t>(y - y0) * f.w;
            for (int x = 4 + firstRedOrBlue(pattern, y); x < f.w - 4; x += 2) {
                const float p = std::max(f.epsSq, pAbove[x - 1] + pAbove[f.w + x] + pAbove[2 * f.w + x + 1]);
                const float q = std::max(f.epsSq, qAbove[x + 1] + qAbove[f.w + x] + qAbove[2 * f.w + x - 1]);
                pqDir[halfIndex(f, x, y)] = p / (p + q);
            }
        }
    });
}

/// Pass 2: green at red and blue sites from the four cardinal greens, each scaled by the
/// ratio of the low pass here to the low pass at the same-colour site beyond it.
void greenAtRedBlue(const Frame &f, const BayerPattern &pattern, const std::vector<float> &vhDir,
                    const std::vector<float> &lowPass, Image &green) {
    const std::ptrdiff_t w = f.w;
    blockRows(kMargin, f.h - kMargin, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int first = kMargin + ((firstRedOrBlue(pattern, y) ^ kMargin) & 1);
            for (int x = first; x < f.w - kMargin; x += 2) {
                const float *c = f.cfa + y * w + x;
                const float ns = std::fabs(c[-w] - c[w]), ew = std::fabs(c[-1] - c[1]);
                const float gradN = f.eps + ns + std::fabs(c[0] - c[-2 * w]) + std::fabs(c[-w] - c[-3 * w]) +
                                    std::fabs(c[-2 * w] - c[-4 * w]);
                const float gradS = f.eps + ns + std::fabs(c[0] - c[2 * w]) + std::fabs(c[w] - c[3 * w]) +
                                    std::fabs(c[2 * w] - c[4 * w]);
                const float gradW = f.eps + ew + std::fabs(c[0] - c[-2]) + std::fabs(c[-1] - c[-3]) +
                                    std::fabs(c[-2] - c[-4]);
                const float gradE =
                    f.eps + ew + std::fabs(c[0] - c[2]) + std::fabs(c[1] - c[3]) + std::fabs(c[2] - c[4]);
                const float here = lowPass[halfIndex(f, x, y)];
                const auto corrected = [&](float g, float beyond) {
                    return g + (g - f.floor) * ((here - beyond) / (f.eps + here + beyond));
                };
                const float estN = corrected(c[-w], lowPass[halfIndex(f, x, y - 2)]);
                const float estS = corrected(c[w], lowPass[halfIndex(f, x, y + 2)]);
                const float estW = corrected(c[-1], lowPass[halfIndex(f, x - 2, y)]);
                const float estE = corrected(c[1], lowPass[halfIndex(f, x + 2, y)]);
                const float vertical = mix(gradN / (gradN + gradS), estN, estS);
                const float horizontal = mix(gradW / (gradW + gradE), estW, estE);
                const float *d = vhDir.data() + static_cast<std::size_t>(y) * f.w + x;
                const float weight = refinedDirection(d[0], d[-f.w - 1], d[-f.w + 1], d[f.w - 1], d[f.w + 1]);
                green.at(x, y) = std::clamp(mix(weight, vertical, horizontal), f.floor, f.ceiling);
            }
        }
    });
}

/// Pass 3: blue at red sites and red at blue sites, from the colour differences (other
/// colour minus green) at the four diagonal neighbours, which hold that colour.
void oppositeAtRedBlue(const Frame &f, const BayerPattern &pattern, const std::vector<float> &pqDir,
                       std::array<Image, 3> &planes) {
    const std::ptrdiff_t w = f.w;
    blockRows(kMargin, f.h - kMargin, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int first = kMargin + ((firstRedOrBlue(pattern, y) ^ kMargin) & 1);
            for (int x = first; x < f.w - kMargin; x += 2) {
                const int other = pattern.colourAt(x, y) == CfaColour::Red ? 2 : 0;
                const float *c = planes[static_cast<std::size_t>(other)].row(y) + x;
                const float *g = planes[1].row(y) + x;
                const float nwse = std::fabs(c[-w - 1] - c[w + 1]), nesw = std::fabs(c[-w + 1] - c[w - 1]);
                const float gradNW = f.eps + nwse + std::fabs(c[-w - 1] - c[-3 * w - 3]) + std::fabs(g[0] - g[-2 * w - 2]);
                const float gradNE = f.eps + nesw + std::fabs(c[-w + 1] - c[-3 * w + 3]) + std::fabs(g[0] - g[-2 * w + 2]);
                const float gradSW = f.eps + nesw + std::fabs(c[w - 1] - c[3 * w - 3]) + std::fabs(g[0] - g[2 * w - 2]);
                const float gradSE = f.eps + nwse + std::fabs(c[w + 1] - c[3 * w + 3]) + std::fabs(g[0] - g[2 * w + 2]);
                const float estNW = c[-w - 1] - g[-w - 1], estNE = c[-w + 1] - g[-w + 1];
                const float estSW = c[w - 1] - g[w - 1], estSE = c[w + 1] - g[w + 1];
                const float p = mix(gradNW / (gradNW + gradSE), estNW, estSE);
                const float q = mix(gradNE / (gradNE + gradSW), estNE, estSW);
                const float weight = refinedDirection(pqDir[halfIndex(f, x, y)], pqDir[halfIndex(f, x - 1, y - 1)],
                                                      pqDir[halfIndex(f, x + 1, y - 1)], pqDir[halfIndex(f, x - 1, y + 1)],
                                                      pqDir[halfIndex(f, x + 1, y + 1)]);
                planes[static_cast<std::size_t>(other)].at(x, y) =
                    std::clamp(g[0] + mix(weight, p, q), f.floor, f.ceiling);
            }
        }
    });
}

/// Pass 4: red and blue at green sites, from the colour differences at the four cardinal
/// neighbours (after pass 3 every red/blue site holds both).
void redBlueAtGreen(const Frame &f, const BayerPattern &pattern, const std::vector<float> &vhDir,
                    std::array<Image, 3> &planes) {
    const std::ptrdiff_t w = f.w;
    blockRows(kMargin, f.h - kMargin, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int first = kMargin + ((firstRedOrBlue(pattern, y) ^ kMargin ^ 1) & 1);
            for (int x = first; x < f.w - kMargin; x += 2) {
                const float *g = planes[1].row(y) + x;
                const float *d = vhDir.data() + static_cast<std::size_t>(y) * f.w + x;
                const float weight = refinedDirection(d[0], d[-f.w - 1], d[-f.w + 1], d[f.w - 1], d[f.w + 1]);
                for (const std::size_t colour : {std::size_t{0}, std::size_t{2}}) {
                    const float *c = planes[colour].row(y) + x;
                    const float ns = std::fabs(c[-w] - c[w]), ew = std::fabs(c[-1] - c[1]);
                    const float gradN = f.eps + ns + std::fabs(c[-w] - c[-3 * w]) + std::fabs(g[0] - g[-2 * w]);
                    const float gradS = f.eps + ns + std::fabs(c[w] - c[3 * w]) + std::fabs(g[0] - g[2 * w]);
                    const float gradW = f.eps + ew + std::fabs(c[-1] - c[-3]) + std::fabs(g[0] - g[-2]);
                    const float gradE = f.eps + ew + std::fabs(c[1] - c[3]) + std::fabs(g[0] - g[2]);
                    const float vertical = mix(gradN / (gradN + gradS), c[-w] - g[-w], c[w] - g[w]);
                    const float horizontal = mix(gradW / (gradW + gradE), c[-1] - g[-1], c[1] - g[1]);
                    planes[colour].at(x, y) = std::clamp(g[0] + mix(weight, vertical, horizontal), f.floor, f.ceiling);
                }
            }
        }
    });
}

/// The mosaic with each blank (non-finite) pixel set to the mean of the non-blank pixels of
/// its own site at distance 2 (the floor when there is none), so that no blank reaches the
/// passes; the blank pixels themselves are listed.
Image filledMosaic(const Image &mosaic, float floor, std::vector<std::size_t> &blanks) {
    Image filled = mosaic;
    for (int y = 0; y < mosaic.height; ++y)
        for (int x = 0; x < mosaic.width; ++x) {
            if (std::isfinite(mosaic.at(x, y)))
                continue;
            blanks.push_back(static_cast<std::size_t>(y) * mosaic.width + x);
            float sum = 0.0f;
            int count = 0;
            for (int ny = y - 2; ny <= y + 2; ny += 2)
                for (int nx = x - 2; nx <= x + 2; nx += 2) {
                    if (nx < 0 || ny < 0 || nx >= mosaic.width || ny >= mosaic.height ||
                        !std::isfinite(mosaic.at(nx, ny)))
                        continue;
                    sum += mosaic.at(nx, ny);
                    ++count;
                }
            filled.at(x, y) = count > 0 ? sum / static_cast<float>(count) : floor;
        }
    return filled;
}

/// The lowest and highest finite levels of the mosaic (both 0 when every pixel is blank).
std::pair<float, float> levelRange(const Image &mosaic) {
    if (mosaic.empty())
        return {0.0f, 0.0f};
    std::vector<float> lows(static_cast<std::size_t>(mosaic.height)), highs(lows.size());
    parallelRows(mosaic.height, [&](int y) {
        const float *row = mosaic.row(y);
        float low = INFINITY, high = -INFINITY;
        for (int x = 0; x < mosaic.width; ++x) {
            const bool finite = row[x] - row[x] == 0.0f; // branch-free, so that it vectorises
            low = finite ? std::min(low, row[x]) : low;
            high = finite ? std::max(high, row[x]) : high;
        }
        lows[static_cast<std::size_t>(y)] = low;
        highs[static_cast<std::size_t>(y)] = high;
    });
    const float low = *std::min_element(lows.begin(), lows.end());
    const float high = *std::max_element(highs.begin(), highs.end());
    return low <= high ? std::make_pair(low, high) : std::make_pair(0.0f, 0.0f);
}

} // namespace

std::array<Image, 3> debayerRcd(const Image &mosaic, const BayerPattern &pattern) {
    const int w = mosaic.width, h = mosaic.height;
    std::array<Image, 3> planes{Image(w, h), Image(w, h), Image(w, h)};
    const auto [floor, ceiling] = levelRange(mosaic);
    std::vector<std::size_t> blanks;
    const Image filled = allFinite(mosaic) ? Image() : filledMosaic(mosaic, floor, blanks);
    const Image &source = blanks.empty() ? mosaic : filled;
    const float eps = 1e-5f * std::max(ceiling - floor, 1e-20f);
    const Frame frame{source.pixels.data(), w, h, floor, ceiling, eps, std::max(eps * eps, 1e-37f)};

    // Every pixel's own colour, and bilinear for the edge band the passes do not reach
    // (from the filled mosaic too: the passes read the band, and must meet no blank).
    parallelRows(h, [&](int y) {
        const bool edgeRow = y < kMargin || y >= h - kMargin;
        for (int x = 0; x < w; ++x) {
            if (edgeRow || x < kMargin || x >= w - kMargin)
                debayerBilinearPixel(source, pattern, x, y, planes);
            else
                planes[static_cast<std::size_t>(pattern.colourAt(x, y))].at(x, y) = source.at(x, y);
        }
    });
    if (w > 2 * kMargin && h > 2 * kMargin) {
        const std::size_t halfSize = static_cast<std::size_t>(h) * static_cast<std::size_t>((w + 1) / 2);
        std::vector<float> vhDir(static_cast<std::size_t>(w) * h), pqDir(halfSize), lowPass(halfSize);
        discriminate(frame, pattern, vhDir, pqDir, lowPass);
        greenAtRedBlue(frame, pattern, vhDir, lowPass, planes[1]);
        oppositeAtRedBlue(frame, pattern, pqDir, planes);
        redBlueAtGreen(frame, pattern, vhDir, planes);
    }
    // Next to a blank pixel the passes saw its stand-in: bilinear there leaves it out,
    // and the blank pixel keeps its own colour blank.
    for (const std::size_t blank : blanks) {
        const int bx = static_cast<int>(blank % w), by = static_cast<int>(blank / w);
        for (int y = std::max(by - 1, 0); y <= std::min(by + 1, h - 1); ++y)
            for (int x = std::max(bx - 1, 0); x <= std::min(bx + 1, w - 1); ++x)
                debayerBilinearPixel(mosaic, pattern, x, y, planes);
    }
    return planes;
}

} // namespace engine
