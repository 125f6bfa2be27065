/*
 * Reads and writes numbers in the system locale's format while also accepting point decimals.
 */
#include "state/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace numbers {

QString systemDecimalSeparator() {
    const QString half = QLocale().toString(0.5);
    // Only a point at index 1 of the formatted half gives "."; "0,5" or any other mark gives ",".
    return half.size() > 1 && half.at(1) == QLatin1Char('.') ? QStringLiteral(".") : QStringLiteral(",");
}

QString normalizeDecimal(const QString &text, const QString &decimalSeparator) {
    // Example: "3.5" with "," becomes "3,5"; "1,5" with "," is kept as it is.
    if (text.contains(decimalSeparator))
        return text;
    QString result = text;
    if (decimalSeparator == QLatin1String(","))
        return result.replace(QLatin1Char('.'), QLatin1Char(','));
    return result.replace(QLatin1Char(','), QLatin1Char('.'));
}

std::optional<double> toNumber(const QString &text) {
    // Group separators are refused: "1.500" on a comma system must not read as 1500.
    QLocale system;
    system.setNumberOptions(QLocale::RejectGroupSeparator);
    QLocale pointFormat = QLocale::c();
    pointFormat.setNumberOptions(QLocale::RejectGroupSeparator);
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = system.toDouble(trimmed, &ok);
    // On a comma system "99.6" fails the locale parse and is then read by the C locale as 99.6.
    if (!ok)
        value = pointFormat.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString toText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Up to 15 significant digits, so 100 * 0.996 prints as "99.6" rather than with its binary
    // tail.
    return locale.toString(value, 'g', 15);
}

} // namespace numbers
