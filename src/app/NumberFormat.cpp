/*
 * Helpers over the default QLocale that find its decimal mark, read text as a finite number and
 * write a number back as text.
 */
#include "app/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace numbers {

QString systemDecimalSeparator() {
    // The locale writes one half as, for example, "0.5" or "0,5", so the character at index 1 is
    // its mark. Any mark other than "." is reported as ",".
    const QString half = QLocale().toString(0.5);
    return half.size() > 1 && half.at(1) == QLatin1Char('.') ? QStringLiteral(".") : QStringLiteral(",");
}

QString normalizeDecimal(const QString &text, const QString &decimalSeparator) {
    if (text.contains(decimalSeparator))
        return text;
    QString result = text;
    if (decimalSeparator == QLatin1String(","))
        return result.replace(QLatin1Char('.'), QLatin1Char(','));
    return result.replace(QLatin1Char(','), QLatin1Char('.'));
}

std::optional<double> toNumber(const QString &text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // Values the locale parses as infinite or NaN are rejected like unreadable text.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString toText(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Uses 'g' with 15 significant digits and no group separators: 1234.5 gives "1234.5", not
    // "1,234.5".
    return locale.toString(value, 'g', 15);
}

} // namespace numbers
