/*
 * Builds the main window's text summary of a batch run from the current state of the processing,
 * bloom removal, align and combine and main windows. optionsSummary first collects the processing
 * lines, or a line saying there are none, then adds the debayer and after-combine lines. It then
 * either appends the method lines or prepends a no-align note. The stage-off notes are prepended
 * last, so the last one prepended ends up first. listOptions turns the CR LF endings into newlines
 * for the text box; showSummaryGreyed touches only the box's colour.
 */
#include "processing/OptionsSummary.h"

#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/MainWindow.h"
#include "processing/FrameSelectionOptions.h"
#include "forms/ProcessingWindow.h"
#include "processing/RejectionChoice.h"
#include "state/Program.h"
#include "state/StatusLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

// Every summary line gets its CR LF here, so concatenated lines need no separator.
QString line(const QString &text) {
    return text + kCrLf;
}

// Works for radio buttons and check boxes alike, since both are QAbstractButton.
struct StepLine {
    const QAbstractButton *option;
    const char *text;
};

// The line of each selected or ticked option, in the order given.
QString linesOfChosen(std::initializer_list<StepLine> steps) {
    QString text;
    for (const StepLine &step : steps)
        if (step.option->isChecked())
            text += line(QString::fromLatin1(step.text));
    return text;
}

QString processingLines(const Program &program) {
    const ProcessingWindow &process = *program.frmProcess;
    const BloomRemovalWindow &bloom = *program.frmBloomRemoval;
    // Background and orientation come first, then resize, map, pixel repairs and sharpening. This
    // is the summary's order, not the order in which the applier runs the steps.
    QString text = linesOfChosen({{process.optBG_Gradient, "Remove Gradient"},
                                  {process.optBG_Flatten, "Flatten Background"},
                                  {process.chkMisc_Flip, "Flip top to bottom"},
                                  {process.chkMisc_Mirror, "Mirror (left to right)"}});
    // Double size takes precedence: with resize ticked and double selected, only the double line
    // appears. Otherwise the typed width and height are shown as text, unchecked.
    if (process.chkMisc_Resize->isChecked()) {
        if (process.optMisc_Double->isChecked())
            text += line(QStringLiteral("Resize using double size"));
        else
            text += line(QStringLiteral("Resize to ") + process.txtMisc_Width->text() + QStringLiteral(" x ") +
                         process.txtMisc_Height->text());
    }
    // The map is listed only when its name is other than "None".
    if (process.Combo1->currentText() != QLatin1String("None"))
        text += line(QStringLiteral("Apply map ") + process.Combo1->currentText());
    text += linesOfChosen({{process.chkKernel_Dead, "Remove Dead Pixels"},
                           {process.chkKernel_Hot, "Remove Hot Pixels"},
                           {process.optSharp_DDP, "DDP"},
                           {process.optSharp_Mask, "Unsharp Mask"},
                           {process.optSharp_Kernel, "Kernel Filter"},
                           {process.optSharp_FFT, "FFT Filter"}});
    // Starizona lists its enabled passes by number: passes 1 and 3 give "Remove Blooming pass 1
    // 3". With no pass enabled the line is just "Remove Blooming".
    if (process.chkRemoveBlooming->isChecked() && bloom.optStarizona->isChecked()) {
        const QCheckBox *const passes[] = {bloom.chkEnable1, bloom.chkEnable2, bloom.chkEnable3, bloom.chkEnable4};
        QString passText;
        for (int pass = 0; pass < 4; ++pass)
            if (passes[pass]->isChecked())
                passText += QStringLiteral(" %1").arg(pass + 1);
        text += line(QStringLiteral("Remove Blooming") + (passText.isEmpty() ? QString() : QStringLiteral(" pass")) +
                     passText);
    }
    if (process.chkRemoveBlooming->isChecked() && bloom.optBuiltIn->isChecked())
        text += line(QStringLiteral("Quillon Blooming removal, ") + bloom.txtBloomIterations->text() +
                     QStringLiteral(" iteration(s)."));
    return text;
}

// Alignment falls back to star match, and combine to median normalized, when none of the earlier
// buttons is checked.
QString methodLines(const AlignCombineWindow &window) {
    QString alignment;
    if (window.optComb_None->isChecked())
        alignment = QStringLiteral("none");
    else if (window.optComb_Auto->isChecked())
        alignment = QStringLiteral("auto corr.");
    else
        alignment = QStringLiteral("star match");
    QString combine;
    if (window.Option1->isChecked())
        combine = QStringLiteral("Sum");
    else if (window.Option2->isChecked())
        combine = QStringLiteral("Average");
    else if (window.Option4->isChecked())
        combine = rejection::summaryOf(window);
    else
        combine = QStringLiteral("Median normalized");
    const QString selection = frameselection::summaryLine(window);
    // The frame selection line is added only when summaryLine returns text.
    return line(QStringLiteral("Alignment method: ") + alignment) + line(QStringLiteral("Combine method: ") + combine) +
           (selection.isEmpty() ? QString() : line(selection));
}

// Debayering is no processing option (it runs whether processing does or not), so its
// line follows the processing lines, or the line saying there are none.
QString colourLine(const ProcessingWindow &process) {
    if (!process.chkDebayer->isChecked())
        return QString();
    // Index 0 of the pattern list means the pattern comes from the header, so the list's text is
    // not shown for it.
    const QString pattern = process.cboBayerPattern->currentIndex() == 0 ? QStringLiteral("from header")
                                                                         : process.cboBayerPattern->currentText();
    return line(QStringLiteral("Debayer: ") + process.cboDebayerMethod->currentText() + QStringLiteral(" (") + pattern +
                QLatin1Char(')'));
}

} // namespace

QString optionsSummary(const Program &program) {
    const MainWindow &main = *program.frmControl;
    const AlignCombineWindow &alignCombine = *program.frmAlignCombine;

    // An empty result means no processing step is chosen, so a single line saying so replaces it.
    QString text = processingLines(program);
    if (text.isEmpty())
        text = line(QStringLiteral("No processing options active/set."));
    text += colourLine(*program.frmProcess);
    if (main.options_processing_after_combine->isChecked())
        text += line(QStringLiteral("---> Processing options applied after combine"));

    // Method lines need alignment or combining ticked and neither disabling option set; otherwise
    // the no-align note goes in front.
    const bool combining = alignCombine.chkAlignImages->isChecked() || alignCombine.chkAlignCombine->isChecked();
    if (combining && !main.options_disabled_ac->isChecked() && !main.option_disable_combine->isChecked())
        text += methodLines(alignCombine);
    else
        text.prepend(line(QStringLiteral("---> No align and combine")));
    // Each prepend lands before the notes prepended earlier. The final order is processing
    // disabled, calibration disabled, group matched, no align and combine, then the rest.
    if (main.options_match_groups->isChecked())
        text.prepend(line(QStringLiteral("---> Calibration group matched per image")));
    if (main.options_disabled_cal->isChecked())
        text.prepend(line(QStringLiteral("---> Calibration disabled")));
    if (main.options_disable_processing->isChecked())
        text.prepend(line(QStringLiteral("---> Processing options disabled")));
    return text;
}

void listOptions(Program &program) {
    // The box keeps one paragraph per line.
    program.frmControl->txtListOptions->setPlainText(optionsSummary(program).replace(kCrLf, QStringLiteral("\n")));
}

// Changes only the palette's Text role: grey (100, 100, 100) or black.
void showSummaryGreyed(Program &program, bool greyed) {
    QPlainTextEdit &box = *program.frmControl->txtListOptions;
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, greyed ? QColor(100, 100, 100) : QColor(Qt::black));
    box.setPalette(palette);
}
