#pragma once

#include <string>
#include <variant>

namespace engine {

/// A FITS header value as the automation interface passes it: empty (keyword absent or
/// no value), a number, or a text.
using FitsValue = std::variant<std::monostate, double, std::string>;

inline bool isEmpty(const FitsValue &v) { return std::holds_alternative<std::monostate>(v); }

/// Empty, or a text of spaces only: a keyword present with the value '' says nothing.
inline bool isBlank(const FitsValue &v) {
    const auto *text = std::get_if<std::string>(&v);
    return isEmpty(v) || (text && text->find_first_not_of(' ') == std::string::npos);
}

/// The value as text: "" when empty, numbers in their shortest exact decimal form
/// (300 -> "300", -19.5 -> "-19.5"), texts unchanged.
std::string toText(const FitsValue &v);

} // namespace engine
