#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace engine {

/// One frame of a combine: its measures, how it was matched, and what the combine made of it.
/// A row of the frame table written beside a stack.
struct FrameRow {
    std::string file;  // the file's path; a document's name when it came from no file
    int stars = 0;     // stars found
    double fwhm = std::numeric_limits<double>::quiet_NaN();      // median FWHM, pixels; NaN: not measured
    double roundness = std::numeric_limits<double>::quiet_NaN(); // median minor / major axis; NaN: not measured
    double background = 0.0;        // sky level
    double noise = 0.0;             // sky noise (robust sigma)
    std::optional<int> matched;     // star matching: stars paired with the reference
    std::optional<double> rms;      // star matching: RMS distance of the pairs, pixels
    double weight = 0.0;            // share in the combine, the used frames' weights summing to their count
    bool used = false;
    std::string reason;             // why it was left out
};

/// The night's figures that the frame rules measure frames against, over every frame measured.
struct NightFigures {
    double medianFwhm = std::numeric_limits<double>::quiet_NaN();      // NaN: no frame has stars measured
    double medianRoundness = std::numeric_limits<double>::quiet_NaN();
    double medianBackground = 0.0;
    /// The spread of the backgrounds: their robust sigma, but never below the frames' median
    /// noise, since a night of steady sky would otherwise call a frame brighter by a fraction
    /// of its own noise an outlier.
    double backgroundSigma = 0.0;
    int bestStars = 0; // the most stars a frame has
    int used = 0;      // frames used
};

NightFigures nightFigures(const std::vector<FrameRow> &rows);

/// A figure as the table and the engine's messages write it: fixed decimals with a decimal
/// point whatever the locale; empty for a figure not measured (NaN).
std::string frameFigure(double value, int decimals);

/// The columns of the table, in order, as its first line names them.
inline constexpr const char *kFrameTableColumns =
    "file,stars,fwhm_px,roundness,background,noise,matched,rms_px,weight,used,reason";

/// Writes the table as CSV (a header line, then a row per frame; CR LF line ends; numbers
/// with a decimal point whatever the locale; a figure not measured is left empty; used is 1
/// or 0), through a temporary file renamed into place. Raises 75 naming the file.
void writeFrameTable(const std::string &path, const std::vector<FrameRow> &rows);

/// Reads a table written by writeFrameTable. Raises 53 for a missing file, 75 for one that
/// cannot be read, and 13 naming the file and line for text that is not such a table.
std::vector<FrameRow> readFrameTable(const std::string &path);

} // namespace engine
