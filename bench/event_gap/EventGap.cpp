// How long the window goes without serving events during a real batch run: the run of a
// synthetic night (calibration with raw bias, dark and flat frames, then the output folder
// aligned by stars and median-combined), with a timer posted every 10 ms on the window's
// thread. Prints the longest gap between two served timer events, what the run was doing
// then, the run's wall time, and what the run's progress bar showed besides the image count.
// Usage: morvane_event_gap <scratch folder> [lights = 20] [size = 2048] [calibration frames = 5]
#include "../SyntheticNight.h"
#include "app/Startup.h"
#include "engine/automation/ObjectRegistry.h"
#include "forms/AlignCombineWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "pipeline/BatchRun.h"
#include "processing/QuillonParameterStore.h"
#include "state/Program.h"
#include "state/SettingsStore.h"
#include "state/StatusLog.h"
#include "toolkit/ConsoleDialogs.h"
#include "toolkit/OptionButtons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

QString folderOf(const std::string &path) {
    return QDir::toNativeSeparators(QString::fromStdString(path)) + QDir::separator();
}

QString madeFolder(const QString &folder) {
    QDir().mkpath(folder);
    return folder;
}

void listFrames(QListWidget &list, const std::vector<std::string> &paths) {
    list.clear();
    for (const std::string &path : paths)
        list.addItem(QString::fromStdString(path));
}

/// The window's options for the night: raw calibration frames combined by median, dark
/// scaled by exposure; no processing; the output folder aligned by stars and median-combined.
void chooseOptions(Program &program, const bench::NightFiles &night, const QString &scratch) {
    GroupEditorWindow &group = *program.frmDetails;
    listFrames(*group.List1, night.bias);
    listFrames(*group.List2, night.dark);
    listFrames(*group.List3, night.flat);
    setOption(*group.optScale_Duration, true);
    group.chkMedian->setChecked(true);
    group.chkScale_flats->setChecked(false);

    MainWindow &window = *program.frmControl;
    const QString lights = folderOf(scratch.toStdString() + "/light");
    window.File2->setPath(lights);
    window.File2->selectAll();
    window.Text2->setText(lights);
    window.Text1->setText(madeFolder(scratch + QStringLiteral("/calibrated/")));
    const QString combined = madeFolder(scratch + QStringLiteral("/combined/"));
    window.txtCombineFolder->setText(combined);
    program.state.combineOutputFolder = combined;

    AlignCombineWindow &align = *program.frmAlignCombine;
    align.chkAlignImages->setChecked(false);
    align.chkAlignCombine->setChecked(true);
    setOption(*align.optComb_Match, true);
    setOption(*align.Option3, true);
    align.chkOpenAfterCombine->setChecked(false);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <scratch folder> [lights = 20] [size = 2048] [calibration frames = 5]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString scratch = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    bench::NightPlan plan;
    plan.lights = argc > 2 ? std::atoi(argv[2]) : 20;
    plan.width = plan.height = argc > 3 ? std::atoi(argv[3]) : 2048;
    plan.frames = argc > 4 ? std::atoi(argv[4]) : 5;
    std::printf("writing a night of %d lights and %d bias, dark and flat frames each, %d x %d...\n", plan.lights,
                plan.frames, plan.width, plan.height);
    const bench::NightFiles night = bench::writeSyntheticNight(scratch.toStdString(), plan);

    ConsoleDialogs dialogs(stderr);
    SettingsStore settings(scratch + QStringLiteral("/settings"));
    settings.keepChangesInMemory();
    engine::ObjectRegistry registry = engine::standardRegistry(std::make_shared<QuillonParameterStore>(settings));
    Program program(dialogs, registry, settings,
                    ProgramFolders{madeFolder(scratch + QStringLiteral("/home/")),
                                   madeFolder(scratch + QStringLiteral("/drive/"))});
    if (!startProgram(program))
        return 1;
    chooseOptions(program, night, scratch);

    // Every tick is an event the window served; the gap before it is how long it served none.
    QElapsedTimer clock;
    qint64 lastTick = 0, longestGap = 0;
    int ticks = 0;
    QString longestGapStep;
    // The longest stretch of one step (seen at the ticks): a step that is one engine call,
    // such as CombineFiles, is how long the window froze when calls ran on its thread.
    QString step, longestStep;
    qint64 stepStart = 0, longestStepTime = 0;
    std::set<QString> engineProgressShown;
    const QProgressBar &bar = *program.frmControl->runProgress;
    const QString runFormat = bar.format();
    const auto tick = [&] {
        if (bar.format() != runFormat)
            engineProgressShown.insert(bar.format());
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapStep = program.state.currentStep;
        }
        lastTick = now;
        ++ticks;
        if (program.state.currentStep != step) {
            if (now - stepStart > longestStepTime) {
                longestStepTime = now - stepStart;
                longestStep = step;
            }
            step = program.state.currentStep;
            stepStart = now;
        }
    };
    QTimer served;
    served.setTimerType(Qt::PreciseTimer);
    served.setInterval(10);
    QObject::connect(&served, &QTimer::timeout, tick);

    processClicked(program);
    program.frmControl->Timer1->stop(); // started at once below, not a second later
    clock.start();
    served.start();
    const bool ran = startRun(program);
    tick(); // the time after the last served event counts too
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    served.stop();

    const QString log = statuslog::text(program);
    const bool completed = ran && log.endsWith(QStringLiteral("Processing completed."));
    std::printf("run %s in %.2f s; %d events served\n", completed ? "completed" : "did NOT complete", seconds, ticks);
    std::printf("longest gap between served events: %lld ms (step: %s)\n", static_cast<long long>(longestGap),
                qPrintable(longestGapStep));
    std::printf("longest single step: %lld ms (%s)\n", static_cast<long long>(longestStepTime),
                qPrintable(longestStep));
    for (const QString &format : engineProgressShown)
        std::printf("progress bar showed: %s\n", qPrintable(format));
    if (!completed)
        std::printf("log:\n%s\n", qPrintable(QString(log).replace(kCrLf, QStringLiteral("\n"))));
    return completed ? 0 : 1;
}
