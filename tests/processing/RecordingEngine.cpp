/*
 * Implements the recording fakes. The fake document's processing members, the bloom plug-in's
 * RemoveBlooms and the Quillon plug-in's quillonize each turn their arguments into one line of
 * text and pass it to EngineCalls::record. That method appends the line, runs the afterCall hook
 * and may then throw. All fakes made for one fixture hold the same EngineCalls through shared_ptr,
 * so the list keeps the order of calls across the document and the plug-ins.
 * registerRecordingPlugins puts factories under the engine's class names, so whenever the program
 * asks the registry for a plug-in it gets a new recording fake.
 */
#include "RecordingEngine.h"

#include "engine/automation/ObjectRegistry.h"
#include "engine/core/ErrorNumbers.h"

#include <sstream>

namespace {

// Writes bools as words so that expected strings read like calls, such as DDP(4, true, false,
// ...).
std::string truth(bool value) {
    return value ? "true" : "false";
}

// Quoting keeps an empty text argument visible as "" instead of leaving nothing between the
// commas.
std::string quoted(const std::string &text) {
    return "\"" + text + "\"";
}

} // namespace

// Precision 10 in the default float format drops trailing zeros and the point for whole values:
// 65000.0 prints as 65000, 0.5 as 0.5 and 45000.5 as 45000.5.
std::string shortNumber(double value) {
    std::ostringstream text;
    text.precision(10);
    text << value;
    return text.str();
}

// The call is stored before the hook and the failure check, so a throwing hook or a failing member
// still leaves it in the list. Tests rely on this to see which pass was attempted.
void EngineCalls::record(const std::string &call) {
    calls.push_back(call);
    if (afterCall)
        afterCall(call);
    // rfind(prefix, 0) == 0 tests whether the call starts with the member name plus "(". With
    // "Flip" it matches "Flip()" but not "FlipX()", and "quillonize" matches the Quillon line. An
    // empty failingMember turns the check off, and a throwing afterCall skips it.
    if (!failingMember.empty() && call.rfind(failingMember + "(", 0) == 0)
        throw engine::standardError(engine::err::InvalidCall, failingMember);
}

// displayName_ belongs to the engine::Document base, so it is assigned in the body rather than in
// the initializer list.
RecordingProcessingDocument::RecordingProcessingDocument(std::shared_ptr<EngineCalls> calls,
                                                         const std::string &displayName)
    : calls_(std::move(calls)) {
    displayName_ = displayName;
}

void RecordingProcessingDocument::RemoveBadPixels(const std::string &mapName, int mode) {
    calls_->record("RemoveBadPixels(" + quoted(mapName) + ", " + std::to_string(mode) + ")");
}

// A missing argument is left out entirely, giving KernelFilter(4) rather than KernelFilter(4, 80).
void RecordingProcessingDocument::KernelFilter(int type, std::optional<double> argument) {
    calls_->record("KernelFilter(" + std::to_string(type) + (argument ? ", " + shortNumber(*argument) : "") + ")");
}

void RecordingProcessingDocument::FlattenBackground() { calls_->record("FlattenBackground()"); }
void RecordingProcessingDocument::RemoveGradient() { calls_->record("RemoveGradient()"); }
void RecordingProcessingDocument::Flip() { calls_->record("Flip()"); }
void RecordingProcessingDocument::Mirror() { calls_->record("Mirror()"); }
void RecordingProcessingDocument::DoubleSize() { calls_->record("DoubleSize()"); }

void RecordingProcessingDocument::Resize(double width, double height) {
    calls_->record("Resize(" + shortNumber(width) + ", " + shortNumber(height) + ")");
}

// Always returns true so that the program goes on past DDP.
bool RecordingProcessingDocument::DDP(int filter, bool autoBackground, bool autoMidLevel, double background,
                                      double midLevel, double cutoff) {
    calls_->record("DDP(" + std::to_string(filter) + ", " + truth(autoBackground) + ", " + truth(autoMidLevel) + ", " +
                   shortNumber(background) + ", " + shortNumber(midLevel) + ", " + shortNumber(cutoff) + ")");
    return true;
}

// cutoff and weight arrive as text and are recorded in quotes, as in FFTFilter(0, "50", "30").
void RecordingProcessingDocument::FFTFilter(int type, const std::string &cutoff, const std::string &weight) {
    calls_->record("FFTFilter(" + std::to_string(type) + ", " + quoted(cutoff) + ", " + quoted(weight) + ")");
}

void RecordingProcessingDocument::UnsharpMask(int filter, double weight, bool geometricMask, double cutoff) {
    calls_->record("UnsharpMask(" + std::to_string(filter) + ", " + shortNumber(weight) + ", " + truth(geometricMask) +
                   ", " + shortNumber(cutoff) + ")");
}

// flag is recorded as it arrives and is never written back. The image name comes from the document
// passed in.
bool RecordingBloomPlugin::RemoveBlooms(double saturation, int length, int width, int &flag,
                                        engine::Document &document) {
    calls_->record("RemoveBlooms(" + shortNumber(saturation) + ", " + std::to_string(length) + ", " +
                   std::to_string(width) + ", " + std::to_string(flag) + ", " + document.DisplayName() + ")");
    return true;
}

RecordingQuillonPlugin::RecordingQuillonPlugin(std::shared_ptr<EngineCalls> calls) : calls_(std::move(calls)) {
    bloomLimit = starLimit = fuzzyDistance = iterations = noiseFactor = starSize = AutoIncrement = starAdjustment =
        leftAdjustment = rightAdjustment = minStarSize = starFactor = -7;
    starRounding = fuzzyActive = autoLimits = fixByRotation = displayRotatedStars = -7;
}

// Numeric properties go through shortNumber, while the five ticks are streamed as integers, so a
// tick the program never set prints as -7. The whole state goes on one line, so one string
// comparison checks every property.
void RecordingQuillonPlugin::quillonize(engine::Document &document) {
    std::ostringstream call;
    call << "quillonize(" << document.DisplayName() << ") saveSettings=" << truth(saveSettings)
         << " bloomLimit=" << shortNumber(bloomLimit) << " starLimit=" << shortNumber(starLimit)
         << " fuzzyDistance=" << shortNumber(fuzzyDistance) << " iterations=" << shortNumber(iterations)
         << " noiseFactor=" << shortNumber(noiseFactor) << " starRounding=" << starRounding
         << " fuzzyActive=" << fuzzyActive << " autoLimits=" << autoLimits << " starSize=" << shortNumber(starSize)
         << " AutoIncrement=" << shortNumber(AutoIncrement) << " starAdjustment=" << shortNumber(starAdjustment)
         << " leftAdjustment=" << shortNumber(leftAdjustment) << " rightAdjustment=" << shortNumber(rightAdjustment)
         << " fixByRotation=" << fixByRotation << " displayRotatedStars=" << displayRotatedStars
         << " minStarSize=" << shortNumber(minStarSize) << " starFactor=" << shortNumber(starFactor);
    calls_->record(call.str());
}

// Each factory captures the shared calls by value, so every plug-in it makes writes into the same
// list as the document. Only the bloom factory counts creations, which lets a test check how many
// plug-ins a run made.
void registerRecordingPlugins(engine::ObjectRegistry &registry, const std::shared_ptr<EngineCalls> &calls,
                              bool quillonSaveSettings) {
    registry.registerClass("Remove_Blooming.Plugin", [calls] {
        ++calls->bloomPluginsCreated;
        return std::make_shared<RecordingBloomPlugin>(calls);
    });
    registry.registerClass("Quillon.Plugin", [calls, quillonSaveSettings] {
        auto plugin = std::make_shared<RecordingQuillonPlugin>(calls);
        // saveSettings is set from the argument after construction, so a test can choose its
        // starting value and then see whether the program changed it.
        plugin->saveSettings = quillonSaveSettings;
        return plugin;
    });
}
