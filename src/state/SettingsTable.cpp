/*
 * Holds the whole settings table as a static array of rows, grouped by the save procedure that
 * writes them, and looks rows up by key. A row ties a stored key to a window and control, or, when
 * the window is empty, to a ProgramState member through stateText or stateNumber, together with
 * its Form and its default text. allRows, row and rowRange hand out spans and references into that
 * array, so what they return stays valid for the whole run. Lookups scan the array in order, and
 * an unknown key or a reversed range is treated as a programming error.
 */
#include "state/SettingsTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace settings {
namespace {

using enum SaveGroup;
using enum Form;

// Section text shared by every row except the version marker, which uses "Init"; it holds the same
// text as kOptionsSection. Defaults are text as the store would hold it, so choice defaults appear
// as "True", "true", "False", "0" or "1"; the truth reader accepts all of them because it ignores
// letter case and reads numbers. Geometry defaults are twips: the group window's 10000 by 7575 is
// about 667 by 505 pixels at 15 twips each.
constexpr const char *R = "Resume";

// Folder defaults keep the letter case of their origin ("C:\" or "c:\"); the loader reads
// either as the folder that stands for the system drive.
const SettingRow kRows[] = {
    // Align and combine options window
    {AlignCombine, R, "chkAlignImages", "frmAlignCombine", "chkAlignImages", Tick, "0"},
    {AlignCombine, R, "Align", "frmAlignCombine", "chkAlignCombine", Tick, "0"},
    {AlignCombine, R, "Sum", "frmAlignCombine", "Option1", CombineMethod, "false"},
    {AlignCombine, R, "Avg", "frmAlignCombine", "Option2", CombineMethod, "true"},
    {AlignCombine, R, "Median", "frmAlignCombine", "Option3", CombineMethod, "false"},
    {AlignCombine, R, "optComb_None", "frmAlignCombine", "optComb_None", Choice, "0"},
    {AlignCombine, R, "optComb_Auto", "frmAlignCombine", "optComb_Auto", Choice, "0"},
    {AlignCombine, R, "optComb_Match", "frmAlignCombine", "optComb_Match", Choice, "1"},
    {AlignCombine, R, "chkOpenAfterCombine", "frmAlignCombine", "chkOpenAfterCombine", Tick, "0"},
    {AlignCombine, R, "Option4", "frmAlignCombine", "Option4", CombineMethod, "false"},
    {AlignCombine, R, "cboRejectMethod", "frmAlignCombine", "cboRejectMethod", Text, "Winsorized"},
    {AlignCombine, R, "txtKappaLow", "frmAlignCombine", "txtKappaLow", NormalisedText, "3"},
    {AlignCombine, R, "txtKappaHigh", "frmAlignCombine", "txtKappaHigh", NormalisedText, "3"},
    {AlignCombine, R, "cboNormalization", "frmAlignCombine", "cboNormalization", Text, "Additive + scale"},
    {AlignCombine, R, "chkWeightNoise", "frmAlignCombine", "chkWeightNoise", Tick, "0"},
    {AlignCombine, R, "chkRejectionMaps", "frmAlignCombine", "chkRejectionMaps", Tick, "0"},
    {AlignCombine, R, "chkSaveFloat", "frmAlignCombine", "chkSaveFloat", Tick, "0"},
    {AlignCombine, R, "txtMaxStretch", "frmAlignCombine", "txtMaxStretch", StretchPercent, "99.6",
     nullptr, &ProgramState::maxStretch},
    {AlignCombine, R, "txtMinStretch", "frmAlignCombine", "txtMinStretch", StretchPercent, "12",
     nullptr, &ProgramState::minStretch},
    {AlignCombine, R, "chkSelFwhm", "frmAlignCombine", "chkSelFwhm", Tick, "0"},
    {AlignCombine, R, "txtSelFwhm", "frmAlignCombine", "txtSelFwhm", NormalisedText, "1.5"},
    {AlignCombine, R, "chkSelRound", "frmAlignCombine", "chkSelRound", Tick, "0"},
    {AlignCombine, R, "txtSelRound", "frmAlignCombine", "txtSelRound", NormalisedText, "0.6"},
    {AlignCombine, R, "chkSelStars", "frmAlignCombine", "chkSelStars", Tick, "0"},
    {AlignCombine, R, "txtSelStars", "frmAlignCombine", "txtSelStars", NormalisedText, "50"},
    {AlignCombine, R, "chkSelBackground", "frmAlignCombine", "chkSelBackground", Tick, "0"},
    {AlignCombine, R, "txtSelBackground", "frmAlignCombine", "txtSelBackground", NormalisedText, "3"},
    {AlignCombine, R, "chkKeepBest", "frmAlignCombine", "chkKeepBest", Tick, "0"},
    {AlignCombine, R, "txtKeepBest", "frmAlignCombine", "txtKeepBest", NormalisedText, "80"},
    {AlignCombine, R, "cboWeight", "frmAlignCombine", "cboWeight", Text, "None"},

    // Group editor window
    {GroupWindow, R, "optScale_None", "frmDetails", "optScale_None", Choice, "0"},
    {GroupWindow, R, "optScale_Duration", "frmDetails", "optScale_Duration", Choice, "1"},
    {GroupWindow, R, "chkScale_flats", "frmDetails", "chkScale_flats", Tick, "0"},
    {GroupWindow, R, "optScale_DurationTemp", "frmDetails", "optScale_DurationTemp", Choice, "0"},
    {GroupWindow, R, "optScale_Manual", "frmDetails", "optScale_Manual", Choice, "0"},
    {GroupWindow, R, "txtScale_manual", "frmDetails", "txtScale_manual", NormalisedText, "1"},
    {GroupWindow, R, "chkSetCalOnSave", "frmDetails", "chkSetCalOnSave", Tick, "1"},
    {GroupWindow, R, "frmDetailsWidth", "frmDetails", "width", Geometry, "10000"},
    {GroupWindow, R, "frmDetailsHeight", "frmDetails", "height", Geometry, "7575"},
    {GroupWindow, R, "frmDetailsTop", "frmDetails", "top", Geometry, "800"},
    {GroupWindow, R, "frmDetailsLeft", "frmDetails", "left", Geometry, "800"},
    {GroupWindow, R, "bias_path", "", "bias_path", Folder, "c:\\", &ProgramState::bias_path},
    {GroupWindow, R, "dark_path", "", "dark_path", Folder, "c:\\", &ProgramState::dark_path},
    {GroupWindow, R, "flat_path", "", "flat_path", Folder, "c:\\", &ProgramState::flat_path},

    // Processing options window
    {Processing, R, "Map", "frmProcess", "Combo1", Text, "None"},
    {Processing, R, "optBG_None", "frmProcess", "optBG_None", Choice, "1"},
    {Processing, R, "optBG_Gradient", "frmProcess", "optBG_Gradient", Choice, "0"},
    {Processing, R, "optBG_Flatten", "frmProcess", "optBG_Flatten", Choice, "0"},
    {Processing, R, "chkMisc_Flip", "frmProcess", "chkMisc_Flip", Tick, "0"},
    {Processing, R, "chkMisc_Mirror", "frmProcess", "chkMisc_Mirror", Tick, "0"},
    {Processing, R, "chkMisc_Resize", "frmProcess", "chkMisc_Resize", Tick, "0"},
    {Processing, R, "optMisc_Double", "frmProcess", "optMisc_Double", Choice, "1"},
    {Processing, R, "optMisc_Resize", "frmProcess", "optMisc_Resize", Choice, "0"},
    {Processing, R, "txtMisc_Width", "frmProcess", "txtMisc_Width", NormalisedText, "765"},
    {Processing, R, "txtMisc_Height", "frmProcess", "txtMisc_Height", NormalisedText, "510"},
    {Processing, R, "optSharp_None", "frmProcess", "optSharp_None", Choice, "1"},
    {Processing, R, "optSharp_DDP", "frmProcess", "optSharp_DDP", Choice, "0"},
    {Processing, R, "optDDP_FFT", "frmProcess", "optDDP_FFT", Choice, "0"},
    {Processing, R, "txtDDP_Cutoff", "frmProcess", "txtDDP_Cutoff", NormalisedText, "5"},
    {Processing, R, "optDDP_Low", "frmProcess", "optDDP_Low", Choice, "1"},
    {Processing, R, "optDDP_LowMore", "frmProcess", "optDDP_LowMore", Choice, "0"},
    {Processing, R, "txtDDP_BG", "frmProcess", "txtDDP_BG", Text, "auto"},
    {Processing, R, "txtDDP_Midlevel", "frmProcess", "txtDDP_Midlevel", Text, "auto"},
    {Processing, R, "cmdDDP_Auto", "frmProcess", "cmdDDP_Auto", Choice, "0"},
    {Processing, R, "optSharp_Mask", "frmProcess", "optSharp_Mask", Choice, "0"},
    {Processing, R, "optMask_FFT", "frmProcess", "optMask_FFT", Choice, "0"},
    {Processing, R, "txtMask_Cutoff", "frmProcess", "txtMask_Cutoff", NormalisedText, "5"},
    {Processing, R, "optMask_Low", "frmProcess", "optMask_Low", Choice, "1"},
    {Processing, R, "optMask_LowMore", "frmProcess", "optMask_LowMore", Choice, "0"},
    {Processing, R, "txtMask_Weight", "frmProcess", "txtMask_Weight", NormalisedText, "50"},
    {Processing, R, "chkMask_Geometric", "frmProcess", "chkMask_Geometric", Tick, "0"},
    {Processing, R, "optSharp_Kernel", "frmProcess", "optSharp_Kernel", Choice, "0"},
    {Processing, R, "optKernel_High", "frmProcess", "optKernel_High", Choice, "1"},
    {Processing, R, "optKernel_HighMore", "frmProcess", "optKernel_HighMore", Choice, "0"},
    {Processing, R, "optKernel_Low", "frmProcess", "optKernel_Low", Choice, "0"},
    {Processing, R, "optKernel_LowMore", "frmProcess", "optKernel_LowMore", Choice, "0"},
    {Processing, R, "chkKernel_Dead", "frmProcess", "chkKernel_Dead", Tick, "0"},
    {Processing, R, "chkKernel_Hot", "frmProcess", "chkKernel_Hot", Tick, "0"},
    {Processing, R, "txtKernel_thresholdDead", "frmProcess", "txtKernel_thresholdDead", NormalisedText, "80"},
    {Processing, R, "txtKernel_thresholdHot", "frmProcess", "txtKernel_thresholdHot", NormalisedText, "20"},
    {Processing, R, "optKernel_avg", "frmProcess", "optKernel_avg", Choice, "0"},
    {Processing, R, "optKernel_median", "frmProcess", "optKernel_median", Choice, "0"},
    {Processing, R, "optKernel_dilate", "frmProcess", "optKernel_dilate", Choice, "0"},
    {Processing, R, "optKernel_erode", "frmProcess", "optKernel_erode", Choice, "0"},
    {Processing, R, "optKernel_3", "frmProcess", "optKernel_3", Choice, "1"},
    {Processing, R, "optKernel_5", "frmProcess", "optKernel_5", Choice, "0"},
    {Processing, R, "optKernel_7", "frmProcess", "optKernel_7", Choice, "0"},
    {Processing, R, "optSharp_FFT", "frmProcess", "optSharp_FFT", Choice, "0"},
    {Processing, R, "optFFT_High", "frmProcess", "optFFT_High", Choice, "1"},
    {Processing, R, "optFFT_Low", "frmProcess", "optFFT_Low", Choice, "0"},
    {Processing, R, "txtFFT_Cutoff", "frmProcess", "txtFFT_Cutoff", NormalisedText, "50"},
    {Processing, R, "txtFFT_Weight", "frmProcess", "txtFFT_Weight", NormalisedText, "30"},
    {Processing, R, "chkRemoveBlooming", "frmProcess", "chkRemoveBlooming", Tick, "0"},
    {Processing, R, "chkDebayer", "frmProcess", "chkDebayer", Tick, "1"},
    {Processing, R, "cboDebayerMethod", "frmProcess", "cboDebayerMethod", Text, "RCD"},
    {Processing, R, "cboBayerPattern", "frmProcess", "cboBayerPattern", Text, "From header"},

    // Bloom removal passes, saved with the processing options
    {Processing, R, "chkSatLinked", "frmBloomRemoval", "chkSatLinked", Tick, "1"},
    {Processing, R, "chkAutoBloomRemoval", "frmBloomRemoval", "chkAutoBloomRemoval", Tick, "1"},
    {Processing, R, "chkEnable1", "frmBloomRemoval", "chkEnable1", Tick, "0"},
    {Processing, R, "chkEnable2", "frmBloomRemoval", "chkEnable2", Tick, "0"},
    {Processing, R, "chkEnable3", "frmBloomRemoval", "chkEnable3", Tick, "0"},
    {Processing, R, "chkEnable4", "frmBloomRemoval", "chkEnable4", Tick, "0"},
    {Processing, R, "txtSat1", "frmBloomRemoval", "txtSat1", Text, "65000"},
    {Processing, R, "txtLen1", "frmBloomRemoval", "txtLen1", Text, "25"},
    {Processing, R, "txtWidth1", "frmBloomRemoval", "txtWidth1", Text, "3"},
    {Processing, R, "txtSat2", "frmBloomRemoval", "txtSat2", Text, "65000"},
    {Processing, R, "txtLen2", "frmBloomRemoval", "txtLen2", Text, "15"},
    {Processing, R, "txtWidth2", "frmBloomRemoval", "txtWidth2", Text, "3"},
    {Processing, R, "txtSat3", "frmBloomRemoval", "txtSat3", Text, "65000"},
    {Processing, R, "txtLen3", "frmBloomRemoval", "txtLen3", Text, "10"},
    {Processing, R, "txtWidth3", "frmBloomRemoval", "txtWidth3", Text, "2"},
    {Processing, R, "txtSat4", "frmBloomRemoval", "txtSat4", Text, "65000"},
    {Processing, R, "txtLen4", "frmBloomRemoval", "txtLen4", Text, "5"},
    {Processing, R, "txtWidth4", "frmBloomRemoval", "txtWidth4", Text, "2"},
    {Processing, R, "optBuiltIn", "frmBloomRemoval", "optBuiltIn", Choice, "True"},
    {Processing, R, "optStarizona", "frmBloomRemoval", "optStarizona", Choice, "false"},

    // Main window, saved at exit
    {MainWindow, R, "StartFolder", "frmControl", "File2", Folder, "C:\\"},
    {MainWindow, R, "OutputFolder", "frmControl", "Text1", Folder, "C:\\"},
    {MainWindow, R, "option_disable_combine", "frmControl", "option_disable_combine", Choice, "False"},
    {MainWindow, R, "noCal", "frmControl", "options_disabled_cal", Choice, "False"},
    {MainWindow, R, "noAlignCombine", "frmControl", "options_disabled_ac", Choice, "False"},
    {MainWindow, R, "chkAfterCombine", "frmControl", "options_processing_after_combine", Choice, "False"},
    {MainWindow, R, "txtOutputPrefix", "frmControl", "txtOutputPrefix", Text, ""},
    {MainWindow, R, "chkProcessDisable", "frmControl", "options_disable_processing", Choice, "False"},
    {MainWindow, R, "matchGroupPerImage", "frmControl", "options_match_groups", Choice, "False"},
    {MainWindow, R, "txtTempTolerance", "frmLibrary", "txtTempTolerance", NormalisedText, "2"},
    {MainWindow, R, "frmControlWidth", "frmControl", "width", Geometry, "9400"},
    {MainWindow, R, "frmControlHeight", "frmControl", "height", Geometry, "9015"},
    {MainWindow, R, "frmControlTop", "frmControl", "top", Geometry, "500"},
    {MainWindow, R, "frmControlLeft", "frmControl", "left", Geometry, "500"},

    // Written at exit after the main window
    {Exit, "Init", "Version", "", "versionString", StateText, "0", &ProgramState::versionString},
    {Exit, R, "CombineOutputFolder", "", "combineOutputFolder", Folder, "c:\\",
     &ProgramState::combineOutputFolder},
    {Exit, R, "activeGroup", "", "activeGroup", SessionText, "", &ProgramState::activeGroup},
};

// Returns the index of the first row whose key matches, found by a linear scan of the table on
// every call. A key that is absent throws std::logic_error instead of returning a sentinel, so
// callers never receive an out-of-range index.
std::ptrdiff_t indexOf(std::string_view key) {
    // key == r.key compares characters, not pointers. r.key converts to a std::string_view, so a
    // key built at run time matches the literal in the table; the match is case-sensitive.
    const auto found = std::find_if(std::begin(kRows), std::end(kRows),
                                    [key](const SettingRow &r) { return key == r.key; });
    // The message names the missing key. std::string(key) copies exactly the view's characters,
    // because a string_view need not end in a null.
    if (found == std::end(kRows))
        throw std::logic_error("no settings key " + std::string(key));
    // The pointer difference gives a zero-based index: "Sum" is the third row, so 2.
    return found - std::begin(kRows);
}

} // namespace

// The array converts to a span of its full length. Rows follow the save order, with align and
// combine first and the Exit rows last, and each group's rows sit together. A range between two
// keys of one group therefore holds only that group's rows. The Exit rows come after the main
// window rows, matching the exit save, which writes the main window group first.
std::span<const SettingRow> allRows() {
    return kRows;
}

// Returns a reference into the static table, valid for the program's life; an unknown key throws
// through indexOf.
const SettingRow &row(std::string_view key) {
    return kRows[indexOf(key)];
}

// Each end is looked up separately, and either one may throw for an unknown key. Example:
// rowRange("Sum", "Median") finds 2 and 4 and returns subspan(2, 3), which is Sum, Avg and Median.
// Passing the same key twice gives one row.
std::span<const SettingRow> rowRange(std::string_view firstKey, std::string_view lastKey) {
    const std::ptrdiff_t first = indexOf(firstKey);
    const std::ptrdiff_t last = indexOf(lastKey);
    // Reversed keys throw here instead of producing a negative count for subspan; the message
    // names only the first key.
    if (last < first)
        throw std::logic_error("settings keys out of order: " + std::string(firstKey));
    // The count includes lastKey, hence the + 1. A range across groups takes every row between its
    // ends, whatever their group: "cboWeight" to "optScale_None" yields the last align and combine
    // row and the first group window row.
    return std::span<const SettingRow>(kRows).subspan(first, last - first + 1);
}

} // namespace settings
