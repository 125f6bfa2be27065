/*
 * Reads EXPTIME (else EXPOSURE), CCD-TEMP (else TEMPERAT) and NCOMBINE from a header, taking a
 * number stored either as a number or as a quoted text.
 */
#include "engine/fits/FrameKeywords.h"

#include <charconv>
#include <cmath>
#include <string>

namespace engine {
namespace {

/// A keyword's value as a number; some camera programs write numbers as quoted texts.
std::optional<double> numberOf(const FitsHeader &header, const char *keyword) {
    const FitsValue value = header.get(keyword);
    if (const double *number = std::get_if<double>(&value))
        return std::isfinite(*number) ? std::optional<double>(*number) : std::nullopt;
    if (const std::string *text = std::get_if<std::string>(&value)) {
        // Leading blanks are skipped, and get already trims trailing ones from quoted strings, so
        // '  30.5' reads as 30.5; the rest must be one finite number.
        const auto first = text->find_first_not_of(' ');
        if (first == std::string::npos)
            return std::nullopt;
        double number = 0.0;
        const char *begin = text->data() + first;
        const char *end = text->data() + text->size();
        const auto [rest, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && rest == end && std::isfinite(number))
            return number;
    }
    return std::nullopt;
}

std::optional<double> firstNumberOf(const FitsHeader &header, const char *keyword, const char *alternative) {
    // The alternative is read when the first keyword is missing or holds no usable number.
    if (auto number = numberOf(header, keyword))
        return number;
    return numberOf(header, alternative);
}

} // namespace

std::optional<double> exposureOf(const FitsHeader &header) {
    return firstNumberOf(header, "EXPTIME", "EXPOSURE");
}

std::optional<double> temperatureOf(const FitsHeader &header) {
    return firstNumberOf(header, "CCD-TEMP", "TEMPERAT");
}

int combinedCountOf(const FitsHeader &header) {
    const auto count = numberOf(header, "NCOMBINE");
    // The count is truncated: 2.7 gives 2; missing, below 1, or 1e9 and above gives 1.
    return count && *count >= 1.0 && *count < 1e9 ? static_cast<int>(*count) : 1;
}

} // namespace engine
