#pragma once

#include <QString>

#include <optional>

/// Numbers in the system's number format (QLocale(), the system locale unless a test sets
/// another default).
namespace numbers {

/// "." when the number format writes one half as "0.5", else ",".
QString systemDecimalSeparator();

/// Adapts the decimal mark of a number text to `decimalSeparator`: a text that already
/// holds the separator is returned as it is; otherwise every "." becomes "," (for ",")
/// or every "," becomes "." (for ".").
QString normalizeDecimal(const QString &text, const QString &decimalSeparator);

/// The one numeric-entry test of the program. Grammar, surrounding spaces ignored: an
/// optional sign, digits with one optional decimal separator (the system number format's or
/// a point, so the program's own defaults such as "99.6" read everywhere), an optional
/// exponent ("1e3"); no thousands separators. The value must be finite.
std::optional<double> toNumber(const QString &text);
inline bool isNumeric(const QString &text) { return toNumber(text).has_value(); }

/// A number written in the system's format, with up to 15 significant digits and no
/// trailing zeros ("98.22", "300", "-19.5").
QString toText(double value);

} // namespace numbers
