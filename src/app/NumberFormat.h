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

/// The one numeric-entry test of the program: the text, without surrounding spaces,
/// converts to a finite double. Grammar: an optional sign, digits with at most one decimal
/// separator (that of the system's number format, or a point), then an optional exponent
/// ("e" or "E", an optional sign, digits). Thousands separators are not accepted.
std::optional<double> toNumber(const QString &text);
inline bool isNumeric(const QString &text) { return toNumber(text).has_value(); }

/// A number written in the system's format, with up to 15 significant digits and no
/// trailing zeros ("98.22", "300", "-19.5").
QString toText(double value);

} // namespace numbers
