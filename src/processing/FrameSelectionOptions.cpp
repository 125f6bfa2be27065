/*
 * Turns the align and combine window's frame selection group into three things: the engine's
 * rules, Done's complaint and the summary's line. The rules() table pairs each check box with its
 * bound entry, a range test, a message and a summary formatter. Every function walks that table in
 * the same order, and rulesOf relies on its targets array following that order. Controls are read
 * afresh on each call, so nothing here holds state between calls.
 */
#include "processing/FrameSelectionOptions.h"

#include "engine/automation/Document.h"
#include "forms/AlignCombineWindow.h"
#include "processing/EntryNumber.h"
#include "state/NumberFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace frameselection {
namespace {

/// One rule of the group: its box, its bound, the range the bound must lie in, what Done says
/// when it does not, and how the summary states it.
struct Rule {
    const QCheckBox *box;
    const QLineEdit *bound;
    // Receives the bound already converted to a number; a bound that is no number is caught before
    // this test runs.
    bool (*valid)(double);
    const char *problem;
    QString (*summary)(const QString &bound);
};

// Builds the table anew on each call from the window's current controls. A ticked FWHM box holding
// "1.5" gives the summary piece "FWHM > 1.5x".
std::vector<Rule> rules(const AlignCombineWindow &w) {
    return {
        {w.chkSelFwhm, w.txtSelFwhm, [](double k) { return k > 1; },
         "The FWHM bound must be a number above 1 (times the night's median FWHM).",
         [](const QString &k) { return QStringLiteral("FWHM > ") + k + QLatin1Char('x'); }},
        {w.chkSelRound, w.txtSelRound, [](double r) { return r > 0 && r <= 1; },
         "The roundness bound must be a number above 0 and at most 1.",
         [](const QString &r) { return QStringLiteral("roundness < ") + r; }},
        {w.chkSelStars, w.txtSelStars, [](double p) { return p > 0 && p <= 100; },
         "The star bound must be a percentage above 0 and at most 100 (of the best frame's stars).",
         [](const QString &p) { return QStringLiteral("stars < ") + p + QStringLiteral(" %"); }},
        {w.chkSelBackground, w.txtSelBackground, [](double k) { return k > 0; },
         "The background bound must be a number of sigmas above 0.",
         [](const QString &k) { return QStringLiteral("background > ") + k + QStringLiteral(" sigma"); }},
        {w.chkKeepBest, w.txtKeepBest, [](double p) { return p > 0 && p <= 100; },
         "Keep best must be a percentage above 0 and at most 100.",
         [](const QString &p) { return QStringLiteral("best ") + p + QStringLiteral(" %"); }},
    };
}

} // namespace

engine::FrameSelection rulesOf(const AlignCombineWindow &window) {
    engine::FrameSelection selection;
    // Indexed in step with rules(): the i-th target takes the i-th rule's bound, so a rule added
    // or moved in the table must be added or moved here too.
    std::optional<double> *const targets[] = {&selection.fwhmAboveMedian, &selection.roundnessBelow,
                                              &selection.starsBelowBest, &selection.backgroundSigmas,
                                              &selection.keepBestPercent};
    const std::vector<Rule> all = rules(window);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].box->isChecked())
            *targets[i] = readEntry(*all[i].bound).required();
    // The star bound is typed as a percent, but the engine takes a share, so 50 becomes 0.5.
    if (selection.starsBelowBest)
        *selection.starsBelowBest /= 100.0;
    return selection;
}

void applyTo(engine::Document &document, const AlignCombineWindow &window) {
    document.CombineFrameRules = rulesOf(window);
    // The drop-down lists the engine's weightings in its order.
    document.CombineWeighting = window.cboWeight->currentIndex();
}

QString problemOf(const AlignCombineWindow &window) {
    for (const Rule &rule : rules(window)) {
        if (!rule.box->isChecked())
            continue;
        // Parsed with numbers::toNumber rather than readEntry, so a bad bound yields a message
        // here instead of raising. The first failing ticked rule in table order decides the
        // message.
        const auto value = numbers::toNumber(rule.bound->text());
        if (!value || !rule.valid(*value))
            return QString::fromLatin1(rule.problem);
    }
    return QString();
}

QString summaryLine(const AlignCombineWindow &window) {
    QStringList ticked;
    for (const Rule &rule : rules(window))
        if (rule.box->isChecked())
            ticked.append(rule.summary(rule.bound->text()));
    // Index 0 of the drop-down is no weighting; any other index adds the weights clause.
    const bool weighted = window.cboWeight->currentIndex() > 0;
    if (ticked.isEmpty() && !weighted)
        return QString();
    // With weighting but no ticked rule the line reads, for example, "Frame selection: none;
    // weights: noise".
    QString text = QStringLiteral("Frame selection: ") + (ticked.isEmpty() ? QStringLiteral("none") : ticked.join(", "));
    if (weighted)
        text += QStringLiteral("; weights: ") + window.cboWeight->currentText();
    return text;
}

} // namespace frameselection
