/*
 * Writes and reads the frame table as CSV, and derives the night's figures from its rows.
 * writeFrameTable formats each FrameRow through frameFigure and quoted, builds the whole text in
 * memory, and moves it into place through a hidden temporary file. readFrameTable checks the
 * header line, splits each later line with fieldsOf, and parses the fields through a TableReader
 * that names the file and line in any error. nightFigures takes medians over the rows and a robust
 * spread of the backgrounds.
 */
#include "engine/automation/FrameTable.h"

#include "engine/core/ErrorNumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

// The fields each data row must split into, one per name in kFrameTableColumns.
constexpr int kColumnCount = 11;

// Takes the vector by value because nth_element reorders it; empty input gives NaN. For {4, 1, 3,
// 2}, middle is 2 and nth_element puts 3 there with 1 and 2 before it, so the largest of those, 2,
// gives (3 + 2) / 2 = 2.5.
double medianOf(std::vector<double> values) {
    if (values.empty())
        return std::numeric_limits<double>::quiet_NaN();
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + middle, values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + middle)) / 2;
}

// Text with no comma, quote or line break is written bare; otherwise it is wrapped in quotes with
// each quote doubled, so a"b becomes "a""b".
std::string quoted(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

/// Splits one CSV line into its fields; quotes may hold commas and doubled quotes.
std::vector<std::string> fieldsOf(const std::string &line) {
    // Starts with one empty field, so an empty line gives one field, each comma opens the next,
    // and a trailing comma leaves a trailing empty field.
    std::vector<std::string> fields(1);
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            // Inside quotes a doubled quote stands for one quote character; the index skips its
            // second half.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += '"', ++i;
            else if (c == '"')
                inQuotes = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            inQuotes = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Parses one line's fields, carrying the path and line number so that every failure names where it
// happened.
class TableReader {
public:
    TableReader(std::string path, int line) : path_(std::move(path)), line_(line) {}

    [[noreturn]] void fail(const std::string &what) const {
        // Every parse failure is raised as a type mismatch.
        throw standardError(err::TypeMismatch, path_ + " line " + std::to_string(line_) + ": " + what);
    }

    template <class Number> std::optional<Number> optionalNumber(const std::string &text, const char *column) const {
        if (text.empty())
            return std::nullopt;
        Number value{};
        // from_chars must consume the whole field, so "12x" fails; it reads a decimal point
        // regardless of locale.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            fail(std::string(column) + " \"" + text + "\" is not a number");
        return value;
    }
    // A required column: empty text fails as well as malformed text.
    template <class Number> Number number(const std::string &text, const char *column) const {
        const auto value = optionalNumber<Number>(text, column);
        if (!value)
            fail(std::string(column) + " is empty");
        return *value;
    }

private:
    std::string path_;
    int line_;
};

} // namespace

std::string frameFigure(double value, int decimals) {
    // NaN or infinity becomes an empty field, which the reader takes back as not measured.
    if (!std::isfinite(value))
        return {};
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

NightFigures nightFigures(const std::vector<FrameRow> &rows) {
    NightFigures night;
    std::vector<double> fwhms, roundnesses, backgrounds, noises;
    for (const FrameRow &row : rows) {
        // NaN FWHM and roundness stay out of their medians, so a median is NaN only when no frame
        // has that measure.
        if (std::isfinite(row.fwhm))
            fwhms.push_back(row.fwhm);
        if (std::isfinite(row.roundness))
            roundnesses.push_back(row.roundness);
        backgrounds.push_back(row.background);
        noises.push_back(row.noise);
        night.bestStars = std::max(night.bestStars, row.stars);
        // Each used row adds 1 to the count.
        night.used += row.used;
    }
    night.medianFwhm = medianOf(fwhms);
    night.medianRoundness = medianOf(roundnesses);
    // With no rows the background median and sigma keep their defaults of 0.
    if (!rows.empty()) {
        night.medianBackground = medianOf(backgrounds);
        std::vector<double> deviations;
        for (const double b : backgrounds)
            deviations.push_back(std::abs(b - night.medianBackground));
        // 1.4826 times the median absolute deviation estimates sigma, floored by the median noise.
        // For backgrounds 100, 101, 104 the median is 101, the deviations 1, 0, 3 give 1, so
        // 1.4826; with a median noise of 5 the sigma is 5.
        night.backgroundSigma = std::max(1.4826 * medianOf(deviations), medianOf(noises));
    }
    return night;
}

void writeFrameTable(const std::string &path, const std::vector<FrameRow> &rows) {
    std::ostringstream text;
    text << kFrameTableColumns << "\r\n";
    for (const FrameRow &row : rows)
        text << quoted(row.file) << ',' << row.stars << ',' << frameFigure(row.fwhm, 3) << ',' << frameFigure(row.roundness, 3)
             << ',' << frameFigure(row.background, 2) << ',' << frameFigure(row.noise, 3) << ','
             << (row.matched ? std::to_string(*row.matched) : std::string()) << ','
             << (row.rms ? frameFigure(*row.rms, 4) : std::string()) << ',' << frameFigure(row.weight, 4) << ','
             << (row.used ? '1' : '0') << ',' << quoted(row.reason) << "\r\n";
    const fs::path target(path);
    // The temporary sits beside the target under a dot-prefixed name, so table.csv is written as
    // .table.csv.tmp in the same directory.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".tmp";
    const fs::path temporary = target.parent_path() / hidden;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text.str();
        // Closing before the check flushes the text, so a failed write shows in the stream state;
        // the partial temporary is then removed.
        file.close();
        if (!file) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw standardError(err::PathFileAccess, path + " (the frame table could not be written)");
        }
    }
    std::error_code error;
    // Only a fully written temporary is renamed onto the target; if the rename fails, the
    // temporary is removed.
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        throw standardError(err::PathFileAccess, path + " (the frame table could not be written)");
    }
}

std::vector<FrameRow> readFrameTable(const std::string &path) {
    std::error_code error;
    // A missing path, or one that is not a regular file, is reported as not found.
    if (!fs::is_regular_file(path, error))
        throw standardError(err::FileNotFound, path);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw standardError(err::PathFileAccess, path);
    std::vector<FrameRow> rows;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // getline stops only at LF, so the CR of a CR LF ending is dropped here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const TableReader reader(path, number);
        // The first line must equal the header exactly and is not read as a row.
        if (number == 1) {
            if (line != kFrameTableColumns)
                reader.fail(std::string("not a frame table (the first line must be ") + kFrameTableColumns + ")");
            continue;
        }
        // Blank lines are skipped rather than failing the field count.
        if (line.empty())
            continue;
        const std::vector<std::string> f = fieldsOf(line);
        if (f.size() != kColumnCount)
            reader.fail(std::to_string(f.size()) + " fields where " + std::to_string(kColumnCount) + " belong");
        FrameRow row;
        row.file = f[0];
        row.stars = reader.number<int>(f[1], "stars");
        // An empty fwhm or roundness keeps the row's NaN default.
        row.fwhm = reader.optionalNumber<double>(f[2], "fwhm_px").value_or(row.fwhm);
        row.roundness = reader.optionalNumber<double>(f[3], "roundness").value_or(row.roundness);
        row.background = reader.number<double>(f[4], "background");
        row.noise = reader.number<double>(f[5], "noise");
        row.matched = reader.optionalNumber<int>(f[6], "matched");
        row.rms = reader.optionalNumber<double>(f[7], "rms_px");
        row.weight = reader.number<double>(f[8], "weight");
        // used must be exactly "0" or "1"; any other text fails.
        if (f[9] != "0" && f[9] != "1")
            reader.fail("used \"" + f[9] + "\" is neither 1 nor 0");
        row.used = f[9] == "1";
        row.reason = f[10];
        rows.push_back(std::move(row));
    }
    // number stays 0 only when the file has no line at all; a header with no rows returns an empty
    // vector.
    if (number == 0)
        TableReader(path, 1).fail("the file is empty");
    return rows;
}

} // namespace engine
