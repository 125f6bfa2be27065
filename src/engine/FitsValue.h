#pragma once

#include <string>
#include <variant>

namespace engine {

/// A FITS header value as the automation interface passes it: empty (keyword absent or
/// no value), a number, or a text.
using FitsValue = std::variant<std::monostate, double, std::string>;

inline bool isEmpty(const FitsValue &v) { return std::holds_alternative<std::monostate>(v); }

/// The value as text: "" when empty, numbers in their shortest exact decimal form
/// (300 -> "300", -19.5 -> "-19.5"), texts unchanged.
std::string toText(const FitsValue &v);

} // namespace engine
