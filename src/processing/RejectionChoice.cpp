/*
 * Maps the align and combine window's rejection drop-down and kappa entries to engine values and
 * messages, and selects a combine method from a command-line name. The table kMethods ties each
 * rejection method's command name, drop-down caption, engine combineType and summary text
 * together. Every function looks the current choice up in it by caption, so a caption that matches
 * no row falls back to winsorized.
 */
#include "processing/RejectionChoice.h"

#include "forms/AlignCombineWindow.h"
#include "state/NumberFormat.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace rejection {
namespace {

// One row per rejection method; the order of kMethods is the order in which methodNames lists
// them.
struct Method {
    const char *commandName;
    const char *caption; // in the drop-down
    int combineType;
    const char *summary;
};

const Method kMethods[] = {
    {"sigma", "Sigma", 3, "Sigma clip"},
    {"winsorized", "Winsorized", 4, "Winsorized sigma clip"},
    {"linearfit", "Linear fit", 5, "Linear fit clip"},
    {"gesd", "GESD", 6, "GESD"},
};

// Compares the drop-down's visible text with each caption in turn.
const Method &chosen(const AlignCombineWindow &window) {
    for (const Method &method : kMethods)
        if (window.cboRejectMethod->currentText() == QLatin1String(method.caption))
            return method;
    return kMethods[1]; // the drop-down holds nothing else; winsorized is its first value
}

bool isGesd(const AlignCombineWindow &window) { return chosen(window).combineType == 6; }

} // namespace

int combineTypeOf(const AlignCombineWindow &window) { return chosen(window).combineType; }

QString summaryOf(const AlignCombineWindow &window) {
    return QLatin1String(chosen(window).summary) + QLatin1Char(' ') + window.txtKappaLow->text() +
           QStringLiteral(" / ") + window.txtKappaHigh->text();
}

std::optional<std::pair<double, double>> parameters(const AlignCombineWindow &window) {
    const auto low = numbers::toNumber(window.txtKappaLow->text());
    const auto high = numbers::toNumber(window.txtKappaHigh->text());
    // GESD entries are fractions, so their upper bound is 0.5 instead of 10: under GESD "0.3" and
    // "0.05" pass, "3" fails.
    const double largest = isGesd(window) ? 0.5 : 10.0;
    // A text that is not a number, or is zero, negative or above the bound, makes the whole pair
    // unusable.
    const auto usable = [largest](const std::optional<double> &value) { return value && *value > 0 && *value <= largest; };
    if (!usable(low) || !usable(high))
        return std::nullopt;
    return std::pair{*low, *high};
}

QString entriesProblem(const AlignCombineWindow &window) {
    if (parameters(window))
        return QString();
    if (isGesd(window))
        return QStringLiteral("For GESD, Kappa low is the largest fraction of outliers and Kappa high the "
                              "significance: each must be a number above 0 and at most 0.5.");
    return QStringLiteral("Kappa low and Kappa high must be numbers above 0 and at most 10.");
}

bool chooseByName(AlignCombineWindow &window, const QString &name) {
    // Matching ignores case: "LinearFit" becomes "linearfit", ticks Option4 and shows "Linear fit"
    // in the drop-down.
    const QString lower = name.toLower();
    if (lower == QLatin1String("sum"))
        window.Option1->setChecked(true);
    else if (lower == QLatin1String("average"))
        window.Option2->setChecked(true);
    else if (lower == QLatin1String("median"))
        window.Option3->setChecked(true);
    else {
        for (const Method &method : kMethods)
            if (lower == QLatin1String(method.commandName)) {
                window.Option4->setChecked(true);
                window.cboRejectMethod->setCurrentText(QLatin1String(method.caption));
                return true;
            }
        return false;
    }
    return true;
}

QString methodNames() {
    // Gives "sum|average|median|sigma|winsorized|linearfit|gesd".
    QString names = QStringLiteral("sum|average|median");
    for (const Method &method : kMethods)
        names += QLatin1Char('|') + QLatin1String(method.commandName);
    return names;
}

} // namespace rejection
