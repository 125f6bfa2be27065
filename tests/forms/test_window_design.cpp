/*
 * Pins the designed state of each window as built: its objectName and title, plus a ControlRow
 * table that expectDesign checks for name, caption, tick, enabled state and tooltip. Properties
 * the table cannot express are checked afterwards, such as selection modes, timer settings, combo
 * lists, default buttons and hidden parts. MainWindow takes the scripted dialogs object, while the
 * other windows are built with no arguments. One further test checks that every named control of
 * the align and combine window lies inside a single group box.
 */
#include "ScriptedDialogs.h"
#include "WindowControls.h"

#include "forms/AlignCombineWindow.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/FitsHeaderWindow.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "forms/ProcessingWindow.h"
#include "forms/StatusMessageWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Named optionals let rows state a tick as kTicked or kUnticked; a row that omits the tick expects
// a control that cannot be checked at all.
const std::optional<bool> kTicked = true, kUnticked = false;
}

TEST(WindowDesign, MainWindowControls) {
    ScriptedDialogs dialogs;
    MainWindow w(dialogs);
    EXPECT_EQ(w.objectName(), "frmControl");
    EXPECT_EQ(w.windowTitle(), "Morvane for MaxIm DL 3");
    // Rows read name, member and shown text, then optionally tick, enabled state and tooltip. "{},
    // false" marks a button that cannot be checked and starts disabled, as Properties, Process and
    // Cancel do here. Menu titles and items are compared without their & markers, and the status
    // box text includes its trailing newline.
    expectDesign(w, {
        {"Label5", w.Label5, "Morvane for MaxIm DL 3"},
        {"msgs", w.msgs, "Version"},
        {"Line1", w.Line1, ""},
        {"Label1", w.Label1, "Calibration Groups"},
        {"File1", w.File1, "", {}, true, "A list of the available Calibration Groups."},
        {"Command3", w.Command3, "Properties", {}, false,
         "View or edit the properties for the currently selected Calibration Group."},
        {"Command9", w.Command9, "Delete Group", {}, true, "Delete the currently selected Calibration Group"},
        {"Command8", w.Command8, "New Group", {}, true, "Create a new Calibration Group"},
        {"Command5", w.Command5, "Process", {}, false,
         "Perform a calibration, including any selected processing options and/or align and combine operations."},
        {"Command2", w.Command2, "Cancel", {}, false, "Cancel the current calibration session."},
        {"Timer1", w.Timer1, ""},
        {"Label7", w.Label7, "Option Settings"},
        {"txtListOptions", w.txtListOptions, ""},
        {"txtStatusMsgs", w.txtStatusMsgs, "Status messages appear here.\n"},
        {"Label2", w.Label2, "Calibrate/Process Selected Files:"},
        {"File2", w.File2, "", {}, true,
         "The highlighted files in this list will be operated on by the Calibration, Processing, and Combine "
         "functions."},
        {"Command13", w.Command13, "Open", {}, true, "Open the currently selected file in MaxIm DL 3"},
        {"Command12", w.Command12, "Info", {}, true, "Display header information for currently selected file"},
        {"Command14", w.Command14, "Del", {}, true, "Delete currently selected file."},
        {"Command6", w.Command6, "All", {}, true, "Select all files shown above."},
        {"Command7", w.Command7, "None", {}, true,
         "Deselect; no files will be selected and many program options will be disabled."},
        {"Label10", w.Label10, "Input folder"},
        {"Text2", w.Text2, ""},
        {"Label11", w.Label11, "Calibration/Processing output folder"},
        {"Text1", w.Text1, ""},
        {"Label12", w.Label12, "Combine output folder"},
        {"txtCombineFolder", w.txtCombineFolder, ""},
        {"Label3", w.Label3, "Output prefix"},
        {"txtOutputPrefix", w.txtOutputPrefix, ""},
        {"Command1", w.Command1, "Exit", {}, true, "Exit the program"},
        {"file_menu", w.file_menu, "File"},
        {"file_new", w.file_new, "New group"},
        {"file_input", w.file_input, "Input folder"},
        {"file_output", w.file_output, "Output folder for calibration"},
        {"file_combine", w.file_combine, "Output folder for combines"},
        {"file_exit", w.file_exit, "Exit"},
        {"options", w.options, "Options"},
        {"options_align_combine", w.options_align_combine, "Align and Combine options"},
        {"options_processing", w.options_processing, "Processing options"},
        {"options_processing_after_combine", w.options_processing_after_combine, "Apply processing after combine", kUnticked},
        {"option_disable_combine", w.option_disable_combine, "Disable combine", kUnticked},
        {"options_disabled_cal", w.options_disabled_cal, "Disable calibration", kUnticked},
        {"options_disable_processing", w.options_disable_processing, "Disable processing options", kUnticked},
        {"options_disabled_ac", w.options_disabled_ac, "Disable align/combine", kUnticked},
        {"options_match_groups", w.options_match_groups, "Match calibration group to each image", kUnticked},
        {"options_reset", w.options_reset, "Reset ALL options to defaults"},
        {"tool_menu", w.tool_menu, "Tools"},
        {"tool_convert_CCDSoft", w.tool_convert_CCDSoft, "Convert CCDSoft FITS headers"},
        {"tool_make_map", w.tool_make_map, "Make bad-pixel map from master dark..."},
        {"tool_calibration_library", w.tool_calibration_library, "Calibration library..."},
        {"tool_frame_quality", w.tool_frame_quality, "Frame quality..."},
    });
    // The group list allows one group at a time, while the file list allows ranges and added picks
    // with modifier keys.
    EXPECT_EQ(w.File1->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w.File2->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Timer1 is a one-shot of 1000 ms that is not running when the window is built; its table row
    // expects "" because a timer has no caption and counts as enabled.
    EXPECT_TRUE(w.Timer1->isSingleShot());
    EXPECT_EQ(w.Timer1->interval(), 1000);
    EXPECT_FALSE(w.Timer1->isActive());
    // runProgress is not in the table; it only has to start hidden.
    EXPECT_TRUE(w.runProgress->isHidden());
}

TEST(WindowDesign, GroupEditorControls) {
    GroupEditorWindow w;
    EXPECT_EQ(w.objectName(), "frmDetails");
    EXPECT_EQ(w.windowTitle(), "Calibration Group Details");
    // The close-button hint must be absent from the window flags.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
    // No scaling option starts ticked, while Use Median Combine does. Clear Selected appears four
    // times under different names. Command13 and Command14 give no tooltip, which leaves their
    // tooltips unchecked rather than requiring none.
    expectDesign(w, {
        {"Label6", w.Label6, "Veltrane"},
        {"Label5", w.Label5, "Add/Edit Calibration Groups"},
        {"Line1", w.Line1, ""},
        {"Label1", w.Label1, "Group Name:"},
        {"Text5", w.Text5, "", {}, true, "The root name of the group."},
        {"Label2", w.Label2, "Temp.:"},
        {"Text1", w.Text1, "", {}, true, "The temperature at which the calibration files were created."},
        {"Label3", w.Label3, "Bin:"},
        {"Combo1", w.Combo1, "1x1", {}, true, "Camera bin mode."},
        {"Label4", w.Label4, "Exposure length:"},
        {"Text2", w.Text2, "", {}, true, "Length of exposure in seconds or minutes; plain text."},
        {"Frame1", w.Frame1, "Scaling", {}, true,
         "These are standard MaxIm DL settings. See the MaxIm DL docs for information."},
        {"optScale_None", w.optScale_None, "None", kUnticked},
        {"optScale_Duration", w.optScale_Duration, "Auto scale duration", kUnticked},
        {"optScale_DurationTemp", w.optScale_DurationTemp, "Auto scale duration/Temp.", kUnticked},
        {"optScale_Manual", w.optScale_Manual, "Manual scaling", kUnticked},
        {"chkScale_flats", w.chkScale_flats, "Apply darks to flats", kUnticked},
        {"txtScale_manual", w.txtScale_manual, "1"},
        {"Label7", w.Label7, "For best results, always use bias frames when performing image calibration with MaxIm DL."},
        {"chkMedian", w.chkMedian, "Use Median Combine", kTicked},
        {"chkSetCalOnSave", w.chkSetCalOnSave, "Set calibration on save", kUnticked},
        {"lblMasters", w.lblMasters, ""},
        {"Command16", w.Command16, "Save"},
        {"Command17", w.Command17, "Cancel"},
        {"Command7", w.Command7, "Clear Selected", {}, true, "Clears all selected bias, dark, and flat-field frames."},
        {"Command5", w.Command5, "Clear All", {}, true, "Clears all frames of all types."},
        {"chkCreateBias", w.chkCreateBias, "Create Master Bias", kUnticked},
        {"List1", w.List1, ""},
        {"Command1", w.Command1, "Add Bias", {}, true, "Add one or more bias frames to the group."},
        {"Command12", w.Command12, "Clear Selected", {}, true, "Clears highlighted frames."},
        {"Command8", w.Command8, "Clear Bias", {}, true, "Clears all bias frames."},
        {"chkCreateDark", w.chkCreateDark, "Create Master Dark", kUnticked},
        {"List2", w.List2, ""},
        {"Command2", w.Command2, "Add Dark", {}, true, "Add one or more dark frames to the group."},
        {"Command13", w.Command13, "Clear Selected"},
        {"Command9", w.Command9, "Clear Darks", {}, true, "Clears all dark frames."},
        {"chkCreateFlat", w.chkCreateFlat, "Create Master Flat", kUnticked},
        {"List3", w.List3, ""},
        {"Command3", w.Command3, "Add Flat", {}, true, "Add one or more flat-field frames to the group."},
        {"Command14", w.Command14, "Clear Selected"},
        {"Command10", w.Command10, "Clear Flats", {}, true, "Clears all flat-field frames."},
        {"frmStatus", w.frmStatus, "Status Message"},
        {"lblTitle", w.lblTitle, ""},
        {"Line2", w.Line2, ""},
        {"lblMsg", w.lblMsg, ""},
        {"top_level", w.top_level, "popupCal"},
        {"popup_header_info", w.popup_header_info, "Show header information"},
        {"popup_open", w.popup_open, "Open file in MaxIm DL"},
    });
    QStringList bins;
    for (int i = 0; i < w.Combo1->count(); ++i)
        bins << w.Combo1->itemText(i);
    // Combo1 lists five bin sizes and Other, and is editable, so a value not in the list can be
    // typed.
    EXPECT_EQ(bins, QStringList({"1x1", "2x2", "3x3", "4x4", "5x5", "Other"}));
    EXPECT_TRUE(w.Combo1->isEditable());
    // frmStatus must start hidden even though its caption is pinned in the table.
    EXPECT_TRUE(w.frmStatus->isHidden());
    // Save is the default button, the one that Enter presses.
    EXPECT_TRUE(w.Command16->isDefault());
    // MultiSelection toggles each clicked frame in or out without modifier keys.
    for (QListWidget *list : {w.List1, w.List2, w.List3})
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST(WindowDesign, ProcessingWindowControls) {
    ProcessingWindow w;
    EXPECT_EQ(w.objectName(), "frmProcess");
    EXPECT_EQ(w.windowTitle(), "Processing Options");
    // off names the enabled column for controls that start disabled.
    constexpr bool off = false;
    // Background and sharpening start on None. Disabled options keep their designed tick; for
    // example, Double size images is ticked while disabled.
    expectDesign(w, {
        {"optBG_None", w.optBG_None, "None", kTicked},
        {"optBG_Gradient", w.optBG_Gradient, "Remove Gradient", kUnticked},
        {"optBG_Flatten", w.optBG_Flatten, "Flatten Background", kUnticked},
        {"chkMisc_Flip", w.chkMisc_Flip, "Flip (top to bottom)", kUnticked},
        {"chkMisc_Mirror", w.chkMisc_Mirror, "Mirror (left to right)", kUnticked},
        {"chkMisc_Resize", w.chkMisc_Resize, "Resize", kUnticked},
        {"optMisc_Double", w.optMisc_Double, "Double size images", kTicked, off},
        {"optMisc_Resize", w.optMisc_Resize, "Resize by the numbers", kUnticked, off},
        {"txtMisc_Width", w.txtMisc_Width, "765", {}, off},
        {"txtMisc_Height", w.txtMisc_Height, "510", {}, off},
        {"chkRemoveBlooming", w.chkRemoveBlooming, "Remove blooimg (if available)", kUnticked},
        {"Command2", w.Command2, "Set Bloom Removal Options"},
        {"chkScrub", w.chkScrub, "Scrub bias/dark frames", kUnticked},
        {"chkDebayer", w.chkDebayer, "Debayer colour frames", kTicked},
        {"cboDebayerMethod", w.cboDebayerMethod, "RCD"},
        {"cboBayerPattern", w.cboBayerPattern, "From header"},
        {"Combo1", w.Combo1, ""},
        {"chkKernel_Dead", w.chkKernel_Dead, "Remove dead pixels", kUnticked},
        {"txtKernel_thresholdDead", w.txtKernel_thresholdDead, "80", {}, off},
        {"chkKernel_Hot", w.chkKernel_Hot, "Remove hot pixels", kUnticked},
        {"txtKernel_thresholdHot", w.txtKernel_thresholdHot, "20", {}, off},
        {"Command1", w.Command1, "Done"},
        {"optSharp_None", w.optSharp_None, "None", kTicked},
        {"optSharp_DDP", w.optSharp_DDP, "Digital Development", kUnticked},
        {"optSharp_Kernel", w.optSharp_Kernel, "Kernel Filters", kUnticked},
        {"optSharp_Mask", w.optSharp_Mask, "Unsharp Mask", kUnticked},
        {"optSharp_FFT", w.optSharp_FFT, "FFT Filters", kUnticked},
        {"optDDP_FFT", w.optDDP_FFT, "FFT Low Pass", kUnticked, off},
        {"optDDP_Low", w.optDDP_Low, "Kernel Low Pass", kTicked, off},
        {"optDDP_LowMore", w.optDDP_LowMore, "Kernel Low Pass More", kUnticked, off},
        {"txtDDP_BG", w.txtDDP_BG, "auto", {}, off},
        {"txtDDP_Midlevel", w.txtDDP_Midlevel, "auto", {}, off},
        {"txtDDP_Cutoff", w.txtDDP_Cutoff, "5", {}, off},
        {"cmdDDP_Auto", w.cmdDDP_Auto, "Auto", {}, off},
        {"optKernel_High", w.optKernel_High, "High Pass", kTicked, off},
        {"optKernel_HighMore", w.optKernel_HighMore, "High Pass More", kUnticked, off},
        {"optKernel_Low", w.optKernel_Low, "Low Pass", kUnticked, off},
        {"optKernel_LowMore", w.optKernel_LowMore, "Low Pass More", kUnticked, off},
        {"optKernel_avg", w.optKernel_avg, "Average", kUnticked, off},
        {"optKernel_median", w.optKernel_median, "Median", kUnticked, off},
        {"optKernel_dilate", w.optKernel_dilate, "Dilation", kUnticked, off},
        {"optKernel_erode", w.optKernel_erode, "Erosion", kUnticked, off},
        {"optKernel_3", w.optKernel_3, "3 x 3", kUnticked, off},
        {"optKernel_5", w.optKernel_5, "5 x 5", kUnticked, off},
        {"optKernel_7", w.optKernel_7, "7 x 7", kUnticked, off},
        {"optMask_FFT", w.optMask_FFT, "FFT Low Pass", kUnticked, off},
        {"optMask_Low", w.optMask_Low, "Kernel Low Pass", kTicked, off},
        {"optMask_LowMore", w.optMask_LowMore, "Kernel Low Pass More", kUnticked, off},
        {"txtMask_Cutoff", w.txtMask_Cutoff, "5", {}, off},
        {"txtMask_Weight", w.txtMask_Weight, "50", {}, off},
        {"chkMask_Geometric", w.chkMask_Geometric, "Use Geometric Mean Mask", kUnticked, off},
        {"optFFT_High", w.optFFT_High, "High Pass", kTicked, off},
        {"optFFT_Low", w.optFFT_Low, "Low Pass", kUnticked, off},
        {"txtFFT_Cutoff", w.txtFFT_Cutoff, "50", {}, off},
        {"txtFFT_Weight", w.txtFFT_Weight, "30", {}, off},
    });
    // Combo1 has no items at all, so its shown text in the table is empty.
    EXPECT_EQ(w.Combo1->count(), 0);
    EXPECT_TRUE(w.Combo1->isEditable());
    EXPECT_TRUE(w.Command1->isDefault());
    const auto items = [](const QComboBox &list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        return texts;
    };
    // Bilinear comes first, so the RCD shown in the table is the second item, selected at start.
    EXPECT_EQ(items(*w.cboDebayerMethod), QStringList({"Bilinear", "RCD"}));
    // From header is the first pattern and the one shown at start, followed by the four named
    // patterns.
    EXPECT_EQ(items(*w.cboBayerPattern), QStringList({"From header", "RGGB", "BGGR", "GRBG", "GBRG"}));
    // Fixed lists: a typed pattern could not be checked before a run.
    EXPECT_FALSE(w.cboDebayerMethod->isEditable());
    EXPECT_FALSE(w.cboBayerPattern->isEditable());
}

TEST(WindowDesign, BloomRemovalWindowControls) {
    BloomRemovalWindow w;
    EXPECT_EQ(w.objectName(), "frmBloomRemoval");
    EXPECT_EQ(w.windowTitle(), "Bloom Removal Options");
    // The rows go into a vector so the four pass rows can be appended after it.
    std::vector<ControlRow> rows = {
        {"optBuiltIn", w.optBuiltIn, "Quillon", kTicked},
        {"optStarizona", w.optStarizona, "Starizona Utility", kUnticked},
        {"chkSatLinked", w.chkSatLinked, "Link Saturation levels", kTicked},
        {"chkAutoBloomRemoval", w.chkAutoBloomRemoval, "Auto enable bloom removal", kTicked},
        {"txtBloomLimit", w.txtBloomLimit, "50000"},
        {"txtStarLimit", w.txtStarLimit, "3000"},
        {"txtFillDistance", w.txtFillDistance, "6"},
        {"txtBloomIterations", w.txtBloomIterations, "1", {}, true, "Number of times to apply quillonizing."},
        {"txtNoiseFactor", w.txtNoiseFactor, "20"},
        {"chkFixTopBottom", w.chkFixTopBottom, "Star rounding active", kTicked},
        {"chkFuzzy", w.chkFuzzy, "Fuzzy fill active", kTicked},
        {"chkAuto", w.chkAuto, "Automatic limits", kTicked},
        {"chkRegistry", w.chkRegistry, "Save to registry", kUnticked},
        {"txtStarSize", w.txtStarSize, "9"},
        {"txtBloomIncrement", w.txtBloomIncrement, "50"},
        {"txtStarAdjust", w.txtStarAdjust, "3200"},
        {"txtLeftAdjust", w.txtLeftAdjust, "0"},
        {"txtRightAdjust", w.txtRightAdjust, "0"},
        {"chkRotate", w.chkRotate, "Fix stars by rotation", kTicked},
        {"chkNoStars", w.chkNoStars, "Rotate without showing stars first", kUnticked},
        {"txtMinStarSize", w.txtMinStarSize, "3"},
        {"txtStarFactor", w.txtStarFactor, "15"},
        {"Command3", w.Command3, "Reset"},
        {"Command1", w.Command1, "Done"},
    };
    // The four passes share one design: saturation 45000, length 15, width 3.
    const struct { const char *enable, *sat, *len, *width; QCheckBox *e; QLineEdit *s, *l, *wd; } passes[] = {
        {"chkEnable1", "txtSat1", "txtLen1", "txtWidth1", w.chkEnable1, w.txtSat1, w.txtLen1, w.txtWidth1},
        {"chkEnable2", "txtSat2", "txtLen2", "txtWidth2", w.chkEnable2, w.txtSat2, w.txtLen2, w.txtWidth2},
        {"chkEnable3", "txtSat3", "txtLen3", "txtWidth3", w.chkEnable3, w.txtSat3, w.txtLen3, w.txtWidth3},
        {"chkEnable4", "txtSat4", "txtLen4", "txtWidth4", w.chkEnable4, w.txtSat4, w.txtLen4, w.txtWidth4},
    };
    // arg(n++) uses n before incrementing it, giving the captions Enable pass 1 to Enable pass 4.
    int n = 1;
    for (const auto &pass : passes) {
        rows.push_back({pass.enable, pass.e, QStringLiteral("Enable pass %1").arg(n++), kUnticked});
        rows.push_back({pass.sat, pass.s, "45000"});
        rows.push_back({pass.len, pass.l, "15"});
        rows.push_back({pass.width, pass.wd, "3"});
    }
    expectDesign(w, rows);
    // lblVersion is outside the table; only its prefix is fixed.
    EXPECT_TRUE(w.lblVersion->text().startsWith("Version "));
    EXPECT_TRUE(w.Command1->isDefault());
}

TEST(WindowDesign, AlignCombineWindowControls) {
    AlignCombineWindow w;
    EXPECT_EQ(w.objectName(), "frmAlignCombine");
    EXPECT_EQ(w.windowTitle(), "Align and Combine Options");
    // Match stars and Avg. start ticked among the alignment and combine choices; the two tooltips
    // are compared in full.
    expectDesign(w, {
        {"optComb_None", w.optComb_None, "None", kUnticked},
        {"optComb_Auto", w.optComb_Auto, "Auto Cor.", kUnticked},
        {"optComb_Match", w.optComb_Match, "Match stars", kTicked},
        {"Option1", w.Option1, "Sum", kUnticked},
        {"Option2", w.Option2, "Avg.", kTicked},
        {"Option3", w.Option3, "Median", kUnticked},
        {"chkAlignImages", w.chkAlignImages, "Combine input folder", kUnticked, true,
         "Combine the selected file in the list of files at upper right. Normally only used when \"Disable "
         "calibration\" is checked."},
        {"chkAlignCombine", w.chkAlignCombine, "Combine output folder", kUnticked},
        {"chkOpenAfterCombine", w.chkOpenAfterCombine, "Open after combine.", kUnticked},
        {"chkStretch", w.chkStretch, "SmartStretch active", kTicked, true,
         "Applies a 16-bit linear stretch if greatest pixel value > 65,535."},
        {"txtMinStretch", w.txtMinStretch, "15"},
        {"txtMaxStretch", w.txtMaxStretch, "98.22"},
        {"fraSelection", w.fraSelection, "Frame selection"},
        {"chkSelFwhm", w.chkSelFwhm, "FWHM above", kUnticked},
        {"txtSelFwhm", w.txtSelFwhm, "1.5"},
        {"chkSelRound", w.chkSelRound, "Roundness below", kUnticked},
        {"txtSelRound", w.txtSelRound, "0.6"},
        {"chkSelStars", w.chkSelStars, "Stars below", kUnticked},
        {"txtSelStars", w.txtSelStars, "50"},
        {"chkSelBackground", w.chkSelBackground, "Background above", kUnticked},
        {"txtSelBackground", w.txtSelBackground, "3"},
        {"chkKeepBest", w.chkKeepBest, "Keep best", kUnticked},
        {"txtKeepBest", w.txtKeepBest, "80"},
        {"cboWeight", w.cboWeight, "None"},
        {"Command1", w.Command1, "Done"},
    });
}

TEST(WindowDesign, AlignCombineControlsAllLieInTheOneFrame) {
    AlignCombineWindow w;
    QGroupBox *frame = nullptr;
    // If several group boxes share the title, the last one found is used.
    for (QGroupBox *box : w.findChildren<QGroupBox *>())
        if (box->title() == "Align and Combine")
            frame = box;
    ASSERT_NE(frame, nullptr);
    // Every named widget except Qt's internal qt_ children must be a descendant of that frame, so
    // a control added outside it fails here.
    for (const QWidget *control : w.findChildren<QWidget *>())
        if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_")) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_TRUE(frame->isAncestorOf(control));
        }
    // The Done button is also checked through its member, so it must stay inside the frame even if
    // its object name changes.
    EXPECT_TRUE(frame->isAncestorOf(w.Command1));
}

TEST(WindowDesign, HeaderViewerAndStatusMessageWindows) {
    FitsHeaderWindow viewer;
    EXPECT_EQ(viewer.objectName(), "frmFITS");
    EXPECT_EQ(viewer.windowTitle(), "FITS Header");
    expectDesign(viewer, {{"Text1", viewer.Text1, ""}, {"Command1", viewer.Command1, "OK"}});
    EXPECT_TRUE(viewer.Command1->isDefault());
    // Lines do not wrap, so each long header line stays on one line of the viewer.
    EXPECT_EQ(viewer.Text1->lineWrapMode(), QPlainTextEdit::NoWrap);
    // QFontInfo reports the font actually resolved, so this holds only if a fixed-pitch family was
    // found, not merely requested.
    EXPECT_TRUE(QFontInfo(viewer.Text1->font()).fixedPitch());

    StatusMessageWindow message;
    EXPECT_EQ(message.objectName(), "frmMsg");
    EXPECT_EQ(message.windowTitle(), "Status Message");
    // Image1, Line1 and progressBar have no text the helpers read, so their rows expect an empty
    // string.
    expectDesign(message, {{"lblTitle", message.lblTitle, ""},
                           {"Image1", message.Image1, ""},
                           {"Line1", message.Line1, ""},
                           {"txtMsg", message.txtMsg, ""},
                           {"progressBar", message.progressBar, ""}});
    // The window is never shown here, so this is the width the design itself gives the progress
    // bar.
    EXPECT_EQ(message.progressBar->width(), 0);
}
