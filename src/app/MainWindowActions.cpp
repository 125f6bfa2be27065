/*
 * Connects the main window's labels, buttons, menu actions and input-list double-click to the
 * functions that act on the Program, and holds openFrameQuality and the output-prefix rule.
 * connectMainWindow makes all the connections and is meant to be called once. Every lambda
 * captures the Program by reference, so the Program has to outlive the window. The window is each
 * connection's context object, and each connection ends when the window is destroyed.
 */
#include "app/MainWindowActions.h"

#include "processing/FrameSelectionOptions.h"
#include "viewer/FrameQualityWindow.h"

#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/BadPixelMapCommand.h"
#include "processing/OptionsSummary.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// The list's own signals need an entry under the mouse; a double-click on an empty input
// list must still answer with its message.
class DoubleClickWatcher : public QObject {
public:
    // The window is the filter's parent, so the filter is deleted with it.
    DoubleClickWatcher(QObject *parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}

    // Every double-click on the viewport runs the action, even over an empty area. Returning the
    // base result lets the list go on to handle the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonDblClick)
            action_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> action_;
};

void connectFolderChoosers(Program &program) {
    MainWindow &window = *program.frmControl;
    // Shift alone, not with Ctrl or Alt, asks the chooser that follows for its other folder.
    for (ClickableLabel *label : {window.Label10, window.Label11, window.Label12}) {
        QObject::connect(label, &ClickableLabel::pressed, &window, [&program](Qt::KeyboardModifiers modifiers) {
            // Only Shift exactly sets the flag; Shift with Ctrl gives a value that compares
            // unequal and leaves the flag alone. The chooser connected to clicked then uses the
            // flag up.
            if (modifiers == Qt::ShiftModifier)
                program.state.startInInputFolder = true;
        });
    }
    const auto input = [&program] { chooseInputFolder(program); };
    const auto output = [&program] { chooseOutputFolder(program); };
    const auto combine = [&program] { chooseCombineFolder(program); };
    QObject::connect(window.Label10, &ClickableLabel::clicked, &window, input);
    // The menu actions never set the flag, so they open at the usual folder unless a label press
    // has left it set.
    QObject::connect(window.file_input, &QAction::triggered, &window, input);
    QObject::connect(window.Label11, &ClickableLabel::clicked, &window, output);
    QObject::connect(window.file_output, &QAction::triggered, &window, output);
    QObject::connect(window.Label12, &ClickableLabel::clicked, &window, combine);
    QObject::connect(window.file_combine, &QAction::triggered, &window, combine);
}

void connectInputFileActions(Program &program) {
    MainWindow &window = *program.frmControl;
    QObject::connect(window.Command12, &QPushButton::clicked, &window,
                     [&program] { showInputFileHeader(program, HeaderRequest::InfoButton); });
    // Mouse events on a list arrive at its viewport, so the filter goes there and not on the list.
    window.File2->viewport()->installEventFilter(new DoubleClickWatcher(
        &window, [&program] { showInputFileHeader(program, HeaderRequest::DoubleClick); }));
    QObject::connect(window.Command13, &QPushButton::clicked, &window, [&program] { openInputFile(program); });
    QObject::connect(window.Command14, &QPushButton::clicked, &window, [&program] { deleteInputFile(program); });
    // The stored prefix is recalculated on every edit of the field.
    QObject::connect(window.txtOutputPrefix, &QLineEdit::textChanged, &window,
                     [&program] { applyOutputPrefixRule(program); });
}

void connectOptionsMenu(Program &program) {
    MainWindow &window = *program.frmControl;
    const auto processingOptions = [&program] { program.dialogs.showModal(*program.frmProcess); };
    QObject::connect(window.Label7, &ClickableLabel::clicked, &window, processingOptions);
    QObject::connect(window.options_processing, &QAction::triggered, &window, processingOptions);
    QObject::connect(window.options_align_combine, &QAction::triggered, &window,
                     [&program] { program.dialogs.showModal(*program.frmAlignCombine); });
    QObject::connect(window.options_reset, &QAction::triggered, &window,
                     [&program] { offerSettingsReset(program, false); });
    QObject::connect(window.tool_make_map, &QAction::triggered, &window, [&program] { makeBadPixelMapFromDark(program); });
    QObject::connect(window.tool_frame_quality, &QAction::triggered, &window, [&program] { openFrameQuality(program); });

    // Each switch ticks and unticks itself (a checkable action); the summary follows.
    for (QAction *stageSwitch : {window.options_processing_after_combine, window.option_disable_combine,
                                 window.options_disabled_cal, window.options_disable_processing,
                                 window.options_disabled_ac, window.options_match_groups}) {
        // The captured action tells which switch fired; only the one that disables processing also
        // greys the summary. Every switch refreshes the options list.
        QObject::connect(stageSwitch, &QAction::triggered, &window, [&program, stageSwitch](bool ticked) {
            if (stageSwitch == program.frmControl->options_disable_processing)
                showSummaryGreyed(program, ticked);
            listOptions(program);
        });
    }
}

} // namespace

void openFrameQuality(Program &program) {
    // The newest frame table in the program state is used; when there is none, the user is asked
    // to open one.
    QString table = program.state.frameTables.isEmpty() ? QString() : program.state.frameTables.last();
    if (table.isEmpty()) {
        OpenFilesRequest request;
        request.title = QStringLiteral("Open a frame table");
        request.startFolder = program.state.combineOutputFolder;
        request.filters = {QStringLiteral("Frame tables (*_frames.csv *.csv)"), QStringLiteral("All Files (*)")};
        const auto chosen = program.dialogs.openFiles(request);
        // Cancel or an empty selection opens nothing.
        if (!chosen || chosen->isEmpty())
            return;
        table = chosen->first();
    }
    // The bounds drawn are the rules as the window holds them now; one that cannot be read
    // is simply not drawn.
    engine::FrameSelection rules;
    // Any exception while the rules are read leaves them default-constructed, and the table is
    // still shown.
    try {
        rules = frameselection::rulesOf(*program.frmAlignCombine);
    } catch (...) {
    }
    showFrameQuality(program, table, rules);
}

void connectMainWindow(Program &program) {
    connectFolderChoosers(program);
    connectInputFileActions(program);
    connectOptionsMenu(program);
}

void applyOutputPrefixRule(Program &program) {
    const QString text = program.frmControl->txtOutputPrefix->text();
    // Text of two or more characters gets an underscore, so "M4" becomes "M4_"; "M" or empty text
    // gives no prefix at all.
    program.state.outputPrefix = text.size() >= 2 ? text + QLatin1Char('_') : QString();
}
