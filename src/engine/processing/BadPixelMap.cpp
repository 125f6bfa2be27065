/*
 * Reads bad-pixel maps, which are text lines of "x y" pairs, and writes them from a master dark's
 * hot pixels. It also repairs listed pixels from their unlisted neighbours. The reader checks
 * every pair against the image size, so the repair can index with the positions directly.
 */
#include "engine/processing/BadPixelMap.h"

#include "engine/core/ErrorNumbers.h"
#include "engine/core/PixelStatistics.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <system_error>

namespace engine {
namespace {

constexpr double hotPixelSigmas = 5.0;

/// The whole number at the start of text (after spaces), advancing past it.
bool readInteger(std::string_view &text, int &value) {
    // If only blanks remain, this fails, so a line holding a single number fails in readPair.
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    // from_chars accepts a leading minus but not a plus, and it fails when the number overflows an
    // int.
    const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return false;
    text.remove_prefix(static_cast<std::size_t>(rest - text.data()));
    return true;
}

/// Reads one line's pair, false when it is not two whole numbers and nothing else.
bool readPair(std::string_view line, PixelPosition &position) {
    if (!readInteger(line, position.x) || !readInteger(line, position.y))
        return false;
    // Trailing text after the second number, as in "3 4 5" or "3 4x", makes the line fail.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::vector<PixelPosition> readBadPixelMap(const std::string &path, int width, int height) {
    std::error_code ignored;
    // With an error_code, is_regular_file returns false instead of throwing, so a path that cannot
    // be checked also raises the not-found error.
    if (!std::filesystem::is_regular_file(path, ignored))
        throw standardError(err::FileNotFound, "no bad-pixel map " + path);
    std::ifstream file(path);
    if (!file)
        throw standardError(err::PathFileAccess, "cannot read the bad-pixel map " + path);
    std::vector<PixelPosition> positions;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        std::string_view content(line);
        // Everything from the first '#' on is a comment, so a pair may carry a trailing note.
        content = content.substr(0, content.find('#'));
        if (!content.empty() && content.back() == '\r')
            content.remove_suffix(1);
        // Blank and comment-only lines are skipped, but number still counts them, so errors name
        // the file's real line.
        if (content.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        PixelPosition position;
        if (!readPair(content, position))
            throw standardError(err::TypeMismatch, path + ", line " + std::to_string(number) +
                                                       ": expected two whole numbers \"x y\", found \"" + line + "\"");
        if (position.x < 0 || position.x >= width || position.y < 0 || position.y >= height)
            throw standardError(err::TypeMismatch, path + ", line " + std::to_string(number) + ": pixel " +
                                                       std::to_string(position.x) + " " + std::to_string(position.y) +
                                                       " lies outside the " + std::to_string(width) + " x " +
                                                       std::to_string(height) + " image");
        positions.push_back(position);
    }
    if (file.bad())
        throw standardError(err::PathFileAccess, "cannot read the bad-pixel map " + path);
    return positions;
}

void repairBadPixels(Image &image, const std::vector<PixelPosition> &bad) {
    std::vector<unsigned char> listed(image.pixels.size(), 0);
    for (const PixelPosition &p : bad)
        listed[static_cast<std::size_t>(p.y) * image.width + p.x] = 1;
    // Every replacement is taken from the pixels as they were: listed pixels never feed
    // another's median, so the order of the list does not matter.
    std::vector<float> replacements(bad.size());
    std::vector<float> good;
    for (std::size_t i = 0; i < bad.size(); ++i) {
        const PixelPosition p = bad[i];
        // Starting from the pixel's own value leaves it unchanged when no good neighbour lies
        // within radius 3.
        replacements[i] = image.at(p.x, p.y);
        // Radii 1 to 3 give the 3x3, 5x5 and 7x7 windows, clipped at the image border. The first
        // window with any good pixel decides the value.
        for (int radius = 1; radius <= 3; ++radius) {
            good.clear();
            for (int y = std::max(0, p.y - radius); y <= std::min(image.height - 1, p.y + radius); ++y)
                for (int x = std::max(0, p.x - radius); x <= std::min(image.width - 1, p.x + radius); ++x) {
                    const float v = image.at(x, y);
                    if (!listed[static_cast<std::size_t>(y) * image.width + x] && std::isfinite(v))
                        good.push_back(v);
                }
            if (!good.empty()) {
                // For example, good neighbours 10, 12 and 50 give 12, so one outlier does not pull
                // the value.
                replacements[i] = medianInPlace(good.data(), good.size());
                break;
            }
        }
    }
    for (std::size_t i = 0; i < bad.size(); ++i)
        image.at(bad[i].x, bad[i].y) = replacements[i];
}

int writeBadPixelMapFromDark(const Image &dark, const std::string &path) {
    std::vector<float> values;
    values.reserve(dark.pixels.size());
    for (const float v : dark.pixels)
        if (std::isfinite(v))
            values.push_back(v);
    // With a median of 100 and a sigma of 4, the threshold is 120, so a pixel of 121 is listed and
    // one of 120 is not.
    const RobustLevel level = robustLevel(values);
    const double threshold = level.median + hotPixelSigmas * level.sigma;

    // Because the map is written to path.tmp and then renamed, a failed write never touches a map
    // already at path.
    const std::string temporary = path + ".tmp";
    int count = 0;
    {
        std::ofstream file(temporary, std::ios::trunc);
        // The classic locale writes numbers without grouping separators and with a point as the
        // decimal mark, so readBadPixelMap can parse the coordinates back.
        file.imbue(std::locale::classic());
        file << "# Hot pixels of a " << dark.width << " x " << dark.height << " master dark: above median "
             << level.median << " + " << hotPixelSigmas << " x robust sigma " << level.sigma << "\n# x y\n";
        for (int y = 0; y < dark.height; ++y)
            for (int x = 0; x < dark.width; ++x)
                if (dark.at(x, y) > threshold) {
                    file << x << ' ' << y << '\n';
                    ++count;
                }
        file.flush();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw standardError(err::PathFileAccess, "cannot write the bad-pixel map " + path);
        }
    }
    std::error_code renameError;
    // On failure the temporary file is removed, so no partial map remains beside path.
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw standardError(err::PathFileAccess, "cannot write the bad-pixel map " + path);
    }
    return count;
}

} // namespace engine
