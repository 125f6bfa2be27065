/*
 * Handles the align and combine window's Done button, checking in a fixed order: the stretch
 * bounds, then the rejection entries, then the frame-selection entries. The first failure shows
 * its message and keeps the window open. Only when every check passes are the bounds stored, the
 * settings saved, the options summary rebuilt and the window hidden.
 */
#include "processing/AlignCombineDone.h"

#include "forms/AlignCombineWindow.h"
#include "processing/FrameSelectionOptions.h"
#include "processing/OptionsSummary.h"
#include "processing/RejectionChoice.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/SettingsSave.h"
#include "toolkit/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>

bool alignCombineDone(Program &program) {
    AlignCombineWindow &window = *program.frmAlignCombine;
    const auto minimum = numbers::toNumber(window.txtMinStretch->text());
    const auto maximum = numbers::toNumber(window.txtMaxStretch->text());
    // The bounds are shares of the pixels: outside 0..100, or crossed, SmartStretch would
    // set display limits that show nothing.
    const auto isPercentage = [](const std::optional<double> &value) { return value && *value >= 0 && *value <= 100; };
    // The two bounds are dereferenced only after both range tests pass. Example: 5 and 99.5 pass,
    // while 50 and 50 or 120 and 130 are refused.
    if (!isPercentage(minimum) || !isPercentage(maximum) || *minimum >= *maximum) {
        program.dialogs.inform(QStringLiteral("Min stretch and Max stretch must be numbers from 0 to 100, and Min "
                                              "stretch must be below Max stretch."));
        return false;
    }
    if (const QString problem = rejection::entriesProblem(window); !problem.isEmpty()) {
        program.dialogs.inform(problem);
        return false;
    }
    if (const QString problem = frameselection::problemOf(window); !problem.isEmpty()) {
        program.dialogs.inform(problem);
        return false;
    }
    // Stored as fractions, so 5 becomes 0.05 and 99.5 becomes 0.995.
    program.state.minStretch = *minimum / 100.0;
    program.state.maxStretch = *maximum / 100.0;
    saveAlignCombineSettings(program);
    listOptions(program);
    window.hide();
    return true;
}

void connectAlignCombineDone(Program &program) {
    QObject::connect(program.frmAlignCombine->Command1, &QPushButton::clicked, program.frmAlignCombine.get(),
                     [&program] { alignCombineDone(program); });
}
