/*
 * Reads, rewrites and removes the colour filter layout in a FITS header. A name from BAYERPAT,
 * else from COLORTYP, is parsed into the four sites of a 2 x 2 cell. The cell is shifted by the
 * XBAYROFF and YBAYROFF offsets, then flipped when ROWORDER says the rows are stored bottom-up.
 * Writing undoes that flip and zeroes both offsets, so reading the header back gives the same
 * pattern.
 */
#include "engine/fits/BayerPattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace engine {
namespace {

// Strips leading and trailing whitespace and upper-cases the rest, so "rggb " and "RGGB" compare
// equal.
std::string upperTrimmed(std::string text) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isBlank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isBlank).base(), text.end());
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

/// An offset key as 0 or 1; absent, blank or not a number counts as 0.
int offsetOf(const FitsHeader &header, const char *keyword) {
    const FitsValue value = header.get(keyword);
    const auto *number = std::get_if<double>(&value);
    if (!number || !std::isfinite(*number))
        return 0;
    // Only parity counts, because the cell repeats every two pixels. An offset of -3 becomes 3
    // through fabs and rounding, which gives 1.
    return static_cast<int>(std::llround(std::fabs(*number))) & 1;
}

std::optional<BayerPattern> patternNamedIn(const FitsHeader &header, const char *keyword) {
    const FitsValue value = header.get(keyword);
    const auto *text = std::get_if<std::string>(&value);
    return text ? BayerPattern::fromName(*text) : std::nullopt;
}

bool storedBottomUp(const FitsHeader &header) {
    const FitsValue rowOrder = header.get("ROWORDER");
    const auto *order = std::get_if<std::string>(&rowOrder);
    return order && upperTrimmed(*order) == "BOTTOM-UP";
}

} // namespace

std::optional<BayerPattern> BayerPattern::fromName(const std::string &name) {
    const std::string upper = upperTrimmed(name);
    // Only four letters with two G, one R and one B pass here. The diagonal check below then
    // rejects names such as GGRB, whose greens share a row.
    if (upper.size() != 4 || std::count(upper.begin(), upper.end(), 'G') != 2 ||
        std::count(upper.begin(), upper.end(), 'R') != 1 || std::count(upper.begin(), upper.end(), 'B') != 1)
        return std::nullopt;
    // The two greens of a Bayer cell sit on a diagonal.
    if (!(upper[0] == 'G' && upper[3] == 'G') && !(upper[1] == 'G' && upper[2] == 'G'))
        return std::nullopt;
    std::array<CfaColour, 4> sites{};
    for (std::size_t i = 0; i < 4; ++i)
        sites[i] = upper[i] == 'R' ? CfaColour::Red : upper[i] == 'B' ? CfaColour::Blue : CfaColour::Green;
    return BayerPattern(sites);
}

std::string BayerPattern::name() const {
    std::string text;
    for (const CfaColour colour : sites_)
        text += colour == CfaColour::Red ? 'R' : colour == CfaColour::Blue ? 'B' : 'G';
    return text;
}

// Each site (x, y) of the new cell takes the colour that this pattern gives at (x + dx, y + dy).
BayerPattern BayerPattern::shifted(int dx, int dy) const {
    std::array<CfaColour, 4> sites{};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sites[static_cast<std::size_t>(y * 2 + x)] = colourAt(x + dx, y + dy);
    return BayerPattern(sites);
}

// After reversing columns, new column x holds old column width - 1 - x, whose parity
// shifts the cell by width - 1 and reverses it.
BayerPattern BayerPattern::mirrored(int width) const {
    std::array<CfaColour, 4> sites{};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sites[static_cast<std::size_t>(y * 2 + x)] = colourAt(width - 1 - x, y);
    return BayerPattern(sites);
}

// Works like mirrored, but for rows: new row y holds old row height - 1 - y. An even height
// therefore swaps the two rows of the cell, and an odd height keeps them.
BayerPattern BayerPattern::flipped(int height) const {
    std::array<CfaColour, 4> sites{};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sites[static_cast<std::size_t>(y * 2 + x)] = colourAt(x, height - 1 - y);
    return BayerPattern(sites);
}

std::optional<BayerPattern> bayerPatternOf(const FitsHeader &header, int height) {
    std::optional<BayerPattern> pattern = patternNamedIn(header, "BAYERPAT");
    if (!pattern)
        pattern = patternNamedIn(header, "COLORTYP");
    if (!pattern)
        return std::nullopt;
    // The offsets move the cell over the sensor as read out, before the row order.
    const BayerPattern readOut = pattern->shifted(offsetOf(header, "XBAYROFF"), offsetOf(header, "YBAYROFF"));
    return storedBottomUp(header) ? readOut.flipped(height) : readOut;
}

void writeBayerPattern(FitsHeader &header, const BayerPattern &pattern, int height) {
    // The name is written in stored row order, so it is flipped back for a bottom-up image. The
    // offsets are zeroed because the written name already includes them.
    header.set("BAYERPAT", (storedBottomUp(header) ? pattern.flipped(height) : pattern).name());
    header.set("XBAYROFF", 0.0);
    header.set("YBAYROFF", 0.0);
}

void removeBayerPattern(FitsHeader &header) {
    // COLORTYP is removed too, because bayerPatternOf falls back to it when BAYERPAT is absent.
    for (const char *keyword : {"BAYERPAT", "COLORTYP", "XBAYROFF", "YBAYROFF"})
        header.remove(keyword);
}

} // namespace engine
