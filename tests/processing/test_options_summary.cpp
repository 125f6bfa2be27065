/*
 * Checks the text summary of the options the next run will use, and its greyed colour. The summary
 * is built by optionsSummary and shown by listOptions in the main window's options box. Each case
 * starts from a FirstStartProgram, where every option holds the value loaded from an empty store,
 * then changes a few controls across the main, processing, bloom and align-combine windows and
 * compares the whole summary. The expected texts fix the order: header lines starting "--->",
 * processing steps, the debayer line, alignment and combine methods, frame selection, and a
 * closing line for processing after combine.
 */
#include "TestProgram.h"
#include "app/Startup.h"
#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/OptionsSummary.h"
#include "toolkit/OptionButtons.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every option at its first-start value: the defaults loaded from an empty store.
struct FirstStartProgram {
    // Loads first-start values without the startup steps, then runs setGlobalVariables so the
    // program's globals match the windows before any case changes them.
    FirstStartProgram() {
        t.prepareWithoutStartup();
        setGlobalVariables(program);
    }
    // t is declared before the references below, so it exists when they are bound to its program;
    // moving it below them would bind them to a program not yet created.
    TestProgram t;
    Program &program = *t.program;
    MainWindow &main = *program.frmControl;
    ProcessingWindow &process = *program.frmProcess;
    BloomRemovalWindow &bloom = *program.frmBloomRemoval;
    AlignCombineWindow &alignCombine = *program.frmAlignCombine;
};

// Ends every line, the last one too, with CR LF, the line break the summary uses.
QString lines(std::initializer_list<const char *> texts) {
    QString text;
    for (const char *line : texts)
        text += QString::fromLatin1(line) + QStringLiteral("\r\n");
    return text;
}

TEST(OptionsSummary, ListsWhatTheNextRunDoes) {
    struct Case {
        const char *name;
        std::function<void(FirstStartProgram &)> set;
        QString expected;
    };
    // First start reports that there is no align and combine and no processing options, and lists
    // the debayer line taken from the header.
    const Case cases[] = {
        {"first start", [](FirstStartProgram &) {},
         lines({"---> No align and combine", "No processing options active/set.", "Debayer: RCD (from header)"})},
        {"nine lines",
         [](FirstStartProgram &p) {
             // Ticks one option of each kind. The expected list follows the summary's own order,
             // not the order the options are set in, with the disabled-calibration header first.
             setOption(*p.process.optBG_Flatten, true);
             p.process.chkMisc_Flip->setChecked(true);
             p.process.chkMisc_Resize->setChecked(true);
             setOption(*p.process.optMisc_Double, true);
             p.process.Combo1->setCurrentText(QStringLiteral("Map2"));
             setOption(*p.process.optSharp_DDP, true);
             p.process.chkRemoveBlooming->setChecked(true);
             setOption(*p.bloom.optStarizona, true);
             p.bloom.chkEnable1->setChecked(true);
             p.bloom.chkEnable3->setChecked(true);
             // With align and combine on, the "No align and combine" header goes and the method
             // lines appear; Option3 is reported as median normalized.
             p.alignCombine.chkAlignCombine->setChecked(true);
             setOption(*p.alignCombine.optComb_Match, true);
             setOption(*p.alignCombine.Option3, true);
             p.main.options_disabled_cal->setChecked(true);
         },
         lines({"---> Calibration disabled", "Flatten Background", "Flip top to bottom", "Resize using double size",
                "Apply map Map2", "DDP", "Remove Blooming pass 1 3", "Debayer: RCD (from header)",
                "Alignment method: star match", "Combine method: Median normalized"})},
        {"frame rules and weights after the methods, bounds as typed",
         [](FirstStartProgram &p) {
             // Frame rules and weights form one line after the methods. The star bound is shown as
             // typed, and the FWHM and best-frame bounds are first-start values.
             p.alignCombine.chkAlignCombine->setChecked(true);
             p.alignCombine.chkSelFwhm->setChecked(true);
             p.alignCombine.chkSelStars->setChecked(true);
             p.alignCombine.txtSelStars->setText(QStringLiteral("40"));
             p.alignCombine.chkKeepBest->setChecked(true);
             p.alignCombine.cboWeight->setCurrentText(QStringLiteral("FWHM"));
         },
         lines({"No processing options active/set.", "Debayer: RCD (from header)", "Alignment method: star match",
                "Combine method: Average", "Frame selection: FWHM > 1.5x, stars < 40 %, best 80 %; weights: FWHM"})},
        {"weights alone",
         [](FirstStartProgram &p) {
             // Ticking chkAlignImages alone also brings in the method lines; with no frame rule
             // the selection reads "none" and only the weights follow.
             p.alignCombine.chkAlignImages->setChecked(true);
             p.alignCombine.cboWeight->setCurrentText(QStringLiteral("Noise"));
         },
         lines({"No processing options active/set.", "Debayer: RCD (from header)", "Alignment method: star match",
                "Combine method: Average", "Frame selection: none; weights: Noise"})},
        {"rules without a combine say nothing",
         [](FirstStartProgram &p) { p.alignCombine.chkSelRound->setChecked(true); },
         lines({"---> No align and combine", "No processing options active/set.", "Debayer: RCD (from header)"})},
        {"resize by numbers, as typed",
         [](FirstStartProgram &p) {
             p.process.chkMisc_Resize->setChecked(true);
             setOption(*p.process.optMisc_Resize, true);
             p.process.txtMisc_Width->setText(QStringLiteral("800"));
             // The leading space of the height is kept, giving two spaces before 600.
             p.process.txtMisc_Height->setText(QStringLiteral(" 600"));
         },
         lines({"---> No align and combine", "Resize to 800 x  600", "Debayer: RCD (from header)"})},
        {"starizona without passes",
         [](FirstStartProgram &p) {
             p.process.chkRemoveBlooming->setChecked(true);
             // Starizona with no pass enabled gives a bare "Remove Blooming" line, with no pass
             // numbers.
             setOption(*p.bloom.optStarizona, true);
         },
         lines({"---> No align and combine", "Remove Blooming", "Debayer: RCD (from header)"})},
        {"quillon",
         [](FirstStartProgram &p) {
             p.process.chkRemoveBlooming->setChecked(true);
             setOption(*p.bloom.optBuiltIn, true);
             // The Quillon line names the iteration count taken from the iterations field.
             p.bloom.txtBloomIterations->setText(QStringLiteral("2"));
         },
         lines({"---> No align and combine", "Quillon Blooming removal, 2 iteration(s).",
                "Debayer: RCD (from header)"})},
        {"group matched per image, under calibration disabled",
         [](FirstStartProgram &p) {
             p.main.options_match_groups->setChecked(true);
             // Calibration disabled is listed before group matching, whichever is ticked first.
             p.main.options_disabled_cal->setChecked(true);
         },
         lines({"---> Calibration disabled", "---> Calibration group matched per image", "---> No align and combine",
                "No processing options active/set.", "Debayer: RCD (from header)"})},
        {"after combine without processing",
         [](FirstStartProgram &p) { p.main.options_processing_after_combine->setChecked(true); },
         lines({"---> No align and combine", "No processing options active/set.", "Debayer: RCD (from header)",
                "---> Processing options applied after combine"})},
        {"every stage off, processing still listed",
         [](FirstStartProgram &p) {
             // Disabling processing adds its header, but the processing steps stay listed.
             // Disabled combine outweighs the ticked align box, and dead pixels come before hot
             // pixels.
             p.main.options_disable_processing->setChecked(true);
             p.main.options_disabled_cal->setChecked(true);
             p.main.option_disable_combine->setChecked(true);
             p.alignCombine.chkAlignImages->setChecked(true);
             p.process.chkKernel_Hot->setChecked(true);
             p.process.chkKernel_Dead->setChecked(true);
         },
         lines({"---> Processing options disabled", "---> Calibration disabled", "---> No align and combine",
                "Remove Dead Pixels", "Remove Hot Pixels", "Debayer: RCD (from header)"})},
        {"input combine with auto correlation and sum",
         [](FirstStartProgram &p) {
             // Auto correlation and Option1 show as "auto corr." and "Sum".
             p.alignCombine.chkAlignImages->setChecked(true);
             setOption(*p.alignCombine.optComb_Auto, true);
             setOption(*p.alignCombine.Option1, true);
             setOption(*p.process.optBG_Gradient, true);
             p.process.chkMisc_Mirror->setChecked(true);
             setOption(*p.process.optSharp_FFT, true);
         },
         lines({"Remove Gradient", "Mirror (left to right)", "FFT Filter", "Debayer: RCD (from header)",
                "Alignment method: auto corr.", "Combine method: Sum"})},
        {"align disabled by its switch",
         [](FirstStartProgram &p) {
             p.alignCombine.chkAlignCombine->setChecked(true);
             // options_disabled_ac suppresses the method lines even though align and combine is
             // ticked.
             p.main.options_disabled_ac->setChecked(true);
             setOption(*p.process.optSharp_Mask, true);
         },
         lines({"---> No align and combine", "Unsharp Mask", "Debayer: RCD (from header)"})},
        {"no align, average",
         [](FirstStartProgram &p) {
             p.alignCombine.chkAlignCombine->setChecked(true);
             // optComb_None still lists alignment, as "none", with the first-start average
             // combine.
             setOption(*p.alignCombine.optComb_None, true);
             setOption(*p.process.optSharp_Kernel, true);
         },
         lines({"Kernel Filter", "Debayer: RCD (from header)", "Alignment method: none", "Combine method: Average"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FirstStartProgram p;
        c.set(p);
        // Each case is checked twice: first the returned text, then the same text after
        // listOptions puts it in the main window.
        EXPECT_EQ(optionsSummary(p.program), c.expected);

        listOptions(p.program);
        // The text box returns plain LF breaks, so they are turned back into CR LF before
        // comparing.
        EXPECT_EQ(p.main.txtListOptions->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
                  c.expected);
    }
}

TEST(OptionsSummary, ColourLineNamesMethodAndPattern) {
    struct Case {
        const char *name;
        bool ticked;
        const char *method, *pattern;
        QString expected;
    };
    // What first start prints before the debayer line, shared by every case.
    const QString firstStart = lines({"---> No align and combine", "No processing options active/set."});
    const Case cases[] = {
        {"from header", true, "RCD", "From header", firstStart + lines({"Debayer: RCD (from header)"})},
        {"chosen pattern, bilinear", true, "Bilinear", "GBRG", firstStart + lines({"Debayer: Bilinear (GBRG)"})},
        {"unticked: raw mosaics, no line", false, "RCD", "RGGB", firstStart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FirstStartProgram p;
        // The line reads "Debayer: method (pattern)", with "From header" shown in lower case; when
        // unticked, no debayer line is written at all.
        p.process.chkDebayer->setChecked(c.ticked);
        p.process.cboDebayerMethod->setCurrentText(QString::fromLatin1(c.method));
        p.process.cboBayerPattern->setCurrentText(QString::fromLatin1(c.pattern));
        EXPECT_EQ(optionsSummary(p.program), c.expected);
    }
}

TEST(OptionsSummary, GreyWhileProcessingIsDisabled) {
    FirstStartProgram p;
    // Greyed text is RGB 100, 100, 100; clearing the grey restores black.
    showSummaryGreyed(p.program, true);
    EXPECT_EQ(p.main.txtListOptions->palette().color(QPalette::Text), QColor(100, 100, 100));
    showSummaryGreyed(p.program, false);
    EXPECT_EQ(p.main.txtListOptions->palette().color(QPalette::Text), QColor(Qt::black));
}

} // namespace
