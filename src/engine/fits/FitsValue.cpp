#include "engine/fits/FitsValue.h"

#include <charconv>

namespace engine {

std::string toText(const FitsValue &v) {
    if (const auto *number = std::get_if<double>(&v)) {
        char text[32];
        // Shortest form that reads back to the same double: 300 -> "300", -19.5 -> "-19.5".
        const auto result = std::to_chars(text, text + sizeof text, *number);
        return std::string(text, result.ptr);
    }
    if (const auto *text = std::get_if<std::string>(&v))
        return *text;
    return {};
}

} // namespace engine
