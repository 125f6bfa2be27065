/*
 * Checks the rules by which the processing window enables and greys its controls as boxes and
 * options change. It also covers the per-type memory of the FFT cutoff, the DDP Auto button, the
 * check made when bloom removal is ticked, and the button that opens the bloom removal window.
 * Most tests build a bare ProcessingWindow and act on it directly; tests about loaded values write
 * the store first, then build the program and call loadSettings. Enabled states are compared as
 * strings through enabledPattern, one character per control in the order listed.
 */
#include "TestProgram.h"
#include "app/StoredOptions.h"

#include "app/Settings.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/ProcessingWindow.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Option buttons are always picked through setOption in these tests, while check boxes are set
// with setChecked.
void select(QRadioButton *option) {
    setOption(*option, true);
}

// Which controls are enabled, as a text of 0s and 1s, for compact expectations.
QString enabledPattern(std::initializer_list<const QWidget *> controls) {
    // Example: enabled, disabled, enabled gives "101"; an empty list gives an empty string.
    QString pattern;
    for (const QWidget *control : controls)
        pattern += control->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return pattern;
}

TEST(ProcessingWindowRules, ColourChoicesAndTheirCaptionsGreyWhileDebayeringIsOff) {
    ProcessingWindow w;
    // Finds the label among the parent's children whose buddy is the given list, or null when
    // there is none; the ASSERT below catches null before any use.
    const auto captionOf = [](const QWidget *list) {
        for (const QLabel *label : list->parentWidget()->findChildren<QLabel *>())
            if (label->buddy() == list)
                return label;
        return static_cast<const QLabel *>(nullptr);
    };
    const QLabel *methodCaption = captionOf(w.cboDebayerMethod);
    const QLabel *patternCaption = captionOf(w.cboBayerPattern);
    ASSERT_TRUE(methodCaption && patternCaption);
    EXPECT_EQ(enabledPattern({w.cboDebayerMethod, w.cboBayerPattern, methodCaption, patternCaption}), "1111");
    // Unticking debayering greys both lists and their captions, and ticking it again restores all
    // four.
    w.chkDebayer->setChecked(false);
    EXPECT_EQ(enabledPattern({w.cboDebayerMethod, w.cboBayerPattern, methodCaption, patternCaption}), "0000");
    w.chkDebayer->setChecked(true);
    EXPECT_EQ(enabledPattern({w.cboDebayerMethod, w.cboBayerPattern, methodCaption, patternCaption}), "1111");
}

TEST(ProcessingWindowRules, StoredUntickedDebayeringGreysTheChoicesAtLoad) {
    TestProgram t;
    // Values are stored before the program is built and loaded, the way a previous session would
    // leave them; "0" is an unticked box.
    stored::set(t, QStringLiteral("chkDebayer"), QStringLiteral("0"));
    stored::set(t, QStringLiteral("cboBayerPattern"), QStringLiteral("BGGR"));
    t.prepareWithoutStartup();
    loadSettings(*t.program);
    const ProcessingWindow &w = *t.program->frmProcess;
    EXPECT_FALSE(w.chkDebayer->isChecked());
    EXPECT_EQ(w.cboBayerPattern->currentText(), "BGGR");
    // The stored pattern is still loaded into the list even though the list starts greyed.
    EXPECT_EQ(enabledPattern({w.cboDebayerMethod, w.cboBayerPattern}), "00");
}

TEST(ProcessingWindowRules, ThresholdsFollowTheirBoxes) {
    ProcessingWindow w;
    // As built, both threshold boxes are unticked, and each entry then follows only its own box.
    EXPECT_FALSE(w.txtKernel_thresholdDead->isEnabled());
    w.chkKernel_Dead->setChecked(true);
    EXPECT_TRUE(w.txtKernel_thresholdDead->isEnabled());
    EXPECT_FALSE(w.txtKernel_thresholdHot->isEnabled());
    w.chkKernel_Hot->setChecked(true);
    w.chkKernel_Dead->setChecked(false);
    EXPECT_FALSE(w.txtKernel_thresholdDead->isEnabled());
    EXPECT_TRUE(w.txtKernel_thresholdHot->isEnabled());
}

TEST(ProcessingWindowRules, ResizeControls) {
    struct Case {
        const char *name;
        std::function<void(ProcessingWindow &)> act;
        const char *pattern; // double, by the numbers, width, height
    };
    // Ticking the box with the default Double size enables both options but leaves width and
    // height greyed.
    const Case cases[] = {
        {"ticked with double size", [](ProcessingWindow &w) { w.chkMisc_Resize->setChecked(true); }, "1100"},
        {"ticked, then by the numbers",
         [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             select(w.optMisc_Resize);
         },
         "1111"},
        {"ticked with by the numbers selected",
         [](ProcessingWindow &w) {
             select(w.optMisc_Resize);
             w.chkMisc_Resize->setChecked(true);
         },
         "1111"},
        {"back to double size",
         [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             select(w.optMisc_Resize);
             select(w.optMisc_Double);
         },
         "1100"},
        {"unticked",
         [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             select(w.optMisc_Resize);
             w.chkMisc_Resize->setChecked(false);
         },
         "0000"},
        // The choice's own rule does not look at the box.
        {"by the numbers selected while unticked", [](ProcessingWindow &w) { select(w.optMisc_Resize); }, "0011"},
    };
    // A new window per case, so each case starts from the as-built state.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingWindow w;
        c.act(w);
        EXPECT_EQ(enabledPattern({w.optMisc_Double, w.optMisc_Resize, w.txtMisc_Width, w.txtMisc_Height}),
                  QString::fromLatin1(c.pattern));
    }
}

TEST(ProcessingWindowRules, TheSharpeningMethodEnablesItsOwnGroup) {
    struct Case {
        const char *name;
        std::function<void(ProcessingWindow &)> act;
        // Each string holds the expected enabled state of one group, in the order the controls are
        // passed to enabledPattern below.
        const char *ddp, *kernelTypes, *kernelSizes, *mask, *fft;
    };
    // Only the chosen method's group is enabled; DDP enables all seven of its controls, including
    // Auto.
    const Case cases[] = {
        {"DDP", [](ProcessingWindow &w) { select(w.optSharp_DDP); }, "1111111", "00000000", "000", "000000", "0000"},
        {"kernel with high pass", [](ProcessingWindow &w) { select(w.optSharp_Kernel); }, "0000000", "11111111", "000",
         "000000", "0000"},
        {"kernel with median",
         [](ProcessingWindow &w) {
             // Kernel sizes are enabled only while median is the kernel type, whichever of the two
             // selections comes first.
             select(w.optKernel_median);
             select(w.optSharp_Kernel);
         },
         "0000000", "11111111", "111", "000000", "0000"},
        {"kernel with low pass",
         [](ProcessingWindow &w) {
             select(w.optKernel_Low);
             select(w.optSharp_Kernel);
         },
         "0000000", "11111111", "000", "000000", "0000"},
        {"kernel, then erosion, then low pass more",
         [](ProcessingWindow &w) {
             select(w.optSharp_Kernel);
             select(w.optKernel_erode);
             select(w.optKernel_LowMore);
         },
         "0000000", "11111111", "000", "000000", "0000"},
        {"unsharp mask with kernel low pass enables the cutoff",
         [](ProcessingWindow &w) { select(w.optSharp_Mask); }, "0000000", "00000000", "000", "111111", "0000"},
        {"unsharp mask, then kernel low pass more",
         [](ProcessingWindow &w) {
             // Low pass more greys only the mask cutoff, the fourth character; picking FFT low
             // pass afterwards enables it again.
             select(w.optSharp_Mask);
             select(w.optMask_LowMore);
         },
         "0000000", "00000000", "000", "111011", "0000"},
        {"unsharp mask, low pass more, then FFT low pass",
         [](ProcessingWindow &w) {
             select(w.optSharp_Mask);
             select(w.optMask_LowMore);
             select(w.optMask_FFT);
         },
         "0000000", "00000000", "000", "111111", "0000"},
        {"FFT", [](ProcessingWindow &w) { select(w.optSharp_FFT); }, "0000000", "00000000", "000", "000000", "1111"},
        {"DDP, then none",
         [](ProcessingWindow &w) {
             select(w.optSharp_DDP);
             // None greys every group that an earlier method enabled.
             select(w.optSharp_None);
         },
         "0000000", "00000000", "000", "000000", "0000"},
        // The type rules run while their group is disabled, as the settings load does.
        {"median selected under no method", [](ProcessingWindow &w) { select(w.optKernel_median); }, "0000000",
         "00000000", "111", "000000", "0000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingWindow w;
        c.act(w);
        EXPECT_EQ(enabledPattern({w.optDDP_FFT, w.optDDP_Low, w.optDDP_LowMore, w.txtDDP_BG, w.txtDDP_Midlevel,
                                  w.txtDDP_Cutoff, w.cmdDDP_Auto}),
                  QString::fromLatin1(c.ddp));
        EXPECT_EQ(enabledPattern({w.optKernel_High, w.optKernel_HighMore, w.optKernel_Low, w.optKernel_LowMore,
                                  w.optKernel_avg, w.optKernel_median, w.optKernel_dilate, w.optKernel_erode}),
                  QString::fromLatin1(c.kernelTypes));
        EXPECT_EQ(enabledPattern({w.optKernel_3, w.optKernel_5, w.optKernel_7}), QString::fromLatin1(c.kernelSizes));
        EXPECT_EQ(enabledPattern({w.optMask_FFT, w.optMask_Low, w.optMask_LowMore, w.txtMask_Cutoff, w.txtMask_Weight,
                                  w.chkMask_Geometric}),
                  QString::fromLatin1(c.mask));
        EXPECT_EQ(enabledPattern({w.optFFT_High, w.optFFT_Low, w.txtFFT_Cutoff, w.txtFFT_Weight}),
                  QString::fromLatin1(c.fft));
    }
}

// The caption in the grid cell left of an entry.
const QWidget *captionOf(const QLineEdit &entry) {
    // Relies on the entry sitting in a grid layout with its caption one column to the left;
    // qobject_cast gives null when that cell holds something other than a QLabel.
    const auto *grid = qobject_cast<const QGridLayout *>(entry.parentWidget()->layout());
    int row = 0, column = 0, rows = 0, columns = 0;
    // getItemPosition fills in the row and column for the entry's index; the span outputs are not
    // used.
    grid->getItemPosition(grid->indexOf(&entry), &row, &column, &rows, &columns);
    return qobject_cast<const QLabel *>(grid->itemAtPosition(row, column - 1)->widget());
}

// For each state, every entry's caption must share the entry's enabled state, covering the method
// groups and the resize fields alike.
TEST(ProcessingWindowRules, CaptionsGreyWithTheirEntries) {
    struct Case {
        const char *name;
        std::function<void(ProcessingWindow &)> act;
    };
    const Case cases[] = {
        {"as built", [](ProcessingWindow &) {}},
        {"DDP", [](ProcessingWindow &w) { select(w.optSharp_DDP); }},
        {"unsharp mask, kernel low pass more", [](ProcessingWindow &w) {
             select(w.optSharp_Mask);
             select(w.optMask_LowMore);
         }},
        {"FFT, then none", [](ProcessingWindow &w) {
             select(w.optSharp_FFT);
             select(w.optSharp_None);
         }},
        {"resize by the numbers", [](ProcessingWindow &w) {
             w.chkMisc_Resize->setChecked(true);
             select(w.optMisc_Resize);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProcessingWindow w;
        c.act(w);
        for (const QLineEdit *entry : {w.txtDDP_BG, w.txtDDP_Midlevel, w.txtDDP_Cutoff, w.txtMask_Cutoff, w.txtMask_Weight,
                                       w.txtFFT_Cutoff, w.txtFFT_Weight, w.txtMisc_Width, w.txtMisc_Height}) {
            // Adds the entry's object name to any failure, since one case checks nine entries.
            SCOPED_TRACE(entry->objectName().toStdString());
            const QWidget *caption = captionOf(*entry);
            ASSERT_NE(caption, nullptr);
            EXPECT_EQ(caption->isEnabled(), entry->isEnabled());
        }
    }
}

// Trace: with the high type's cutoff set to 60, picking Low keeps 60 in FFT_High and shows Low's
// default of 5. Typing 7 and returning to High shows 60, and going back to Low shows 7 again.
TEST(ProcessingWindowRules, EachFftTypeRemembersItsCutoff) {
    ProcessingWindow w;
    select(w.optSharp_FFT);
    w.txtFFT_Cutoff->setText(QStringLiteral("60"));
    select(w.optFFT_Low);
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("5"));
    w.txtFFT_Cutoff->setText(QStringLiteral("7"));
    select(w.optFFT_High);
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("60"));
    select(w.optFFT_Low);
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("7"));
    EXPECT_EQ(w.FFT_High, QStringLiteral("60"));
}

// The loaded cutoff of 8 is held as the Low type's value because Low was the stored choice, so
// High shows its own default of 50 and Low gets 8 back.
TEST(ProcessingWindowRules, TheStoredCutoffBelongsToTheStoredType) {
    TestProgram t;
    stored::set(t, QStringLiteral("optFFT_High"), QStringLiteral("False"));
    stored::set(t, QStringLiteral("optFFT_Low"), QStringLiteral("True"));
    stored::set(t, QStringLiteral("txtFFT_Cutoff"), QStringLiteral("8"));
    t.prepareWithoutStartup();
    loadSettings(*t.program);
    ProcessingWindow &w = *t.program->frmProcess;
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("8"));
    select(w.optFFT_High);
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("50"));
    select(w.optFFT_Low);
    EXPECT_EQ(w.txtFFT_Cutoff->text(), QStringLiteral("8"));
}

// Auto is clicked after one value is changed, one emptied and one changed, and all three go back
// to auto, auto and 5.
TEST(ProcessingWindowRules, AutoPutsBackTheAutomaticDdpValues) {
    ProcessingWindow w;
    select(w.optSharp_DDP);
    w.txtDDP_BG->setText(QStringLiteral("1200"));
    w.txtDDP_Midlevel->clear();
    w.txtDDP_Cutoff->setText(QStringLiteral("12"));
    w.cmdDDP_Auto->click();
    EXPECT_EQ(w.txtDDP_BG->text(), QStringLiteral("auto"));
    EXPECT_EQ(w.txtDDP_Midlevel->text(), QStringLiteral("auto"));
    EXPECT_EQ(w.txtDDP_Cutoff->text(), QStringLiteral("5"));
}

// Ticking bloom removal with the Starizona method and no enabled pass unticks the box and shows
// one OK message. An enabled pass, the built-in method, or a settings load in progress each lets
// the tick stay with no message.
TEST(ProcessingWindowRules, BloomRemovalNeedsAPassForTheStarizonaMethod) {
    struct Case {
        const char *name;
        bool starizona;
        bool passEnabled;
        bool loading;
        bool staysTicked;
    };
    const Case cases[] = {
        {"Starizona without a pass", true, false, false, false},
        {"Starizona with a pass", true, true, false, true},
        {"Quillon", false, false, false, true},
        {"while the settings load", true, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram t;
        Program &program = *t.program;
        // Picks one of the two bloom removal methods according to the case.
        setOption(*(c.starizona ? program.frmBloomRemoval->optStarizona : program.frmBloomRemoval->optBuiltIn), true);
        program.frmBloomRemoval->chkEnable3->setChecked(c.passEnabled);
        // Set before the tick so that the check sees it.
        program.state.loadingSettings = c.loading;
        program.frmProcess->chkRemoveBlooming->setChecked(true);
        EXPECT_EQ(program.frmProcess->chkRemoveBlooming->isChecked(), c.staysTicked);
        if (c.staysTicked) {
            EXPECT_TRUE(t.dialogs.messages.empty());
        } else {
            ASSERT_EQ(t.dialogs.messages.size(), 1u);
            EXPECT_EQ(t.dialogs.messages[0].text,
                      QStringLiteral("No blooming passes are enabled. Please enable 1 or more passes."));
            EXPECT_EQ(t.dialogs.messages[0].buttons, MessageButtons::Ok);
        }
    }
}

// The second button opens the bloom removal window, which the test dialogs record as a modal
// window.
TEST(ProcessingWindowRules, SetBloomRemovalOptionsShowsTheBloomWindow) {
    TestProgram t;
    t.program->frmProcess->Command2->click();
    EXPECT_EQ(t.dialogs.modalWindows, QStringList{QStringLiteral("frmBloomRemoval")});
}

} // namespace
