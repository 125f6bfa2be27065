#pragma once

#include "engine/automation/Document.h"
#include "engine/plugins/QuillonPlugin.h"
#include "engine/plugins/RemoveBloomingPlugin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine { class ObjectRegistry; }

/// The engine calls that the recording fakes saw, in order, written as calls
/// ("KernelFilter(4, 80)", "FFTFilter(0, \"50\", \"30\")"); numbers in their shortest form.
struct EngineCalls {
    std::vector<std::string> calls;
    /// A call whose name (the text before "(") is this one raises error 5 after it is recorded.
    std::string failingMember;
    /// Runs after each call is recorded (and before a failure is raised).
    std::function<void(const std::string &call)> afterCall;
    int bloomPluginsCreated = 0;

    void record(const std::string &call);
};

/// A document whose processing members record their calls and change nothing.
class RecordingProcessingDocument : public engine::Document {
public:
    RecordingProcessingDocument(std::shared_ptr<EngineCalls> calls, const std::string &displayName);

    void RemoveBadPixels(const std::string &mapName, int mode) override;
    void KernelFilter(int type, std::optional<double> argument) override;
    void FlattenBackground() override;
    void RemoveGradient() override;
    void Flip() override;
    void Mirror() override;
    void DoubleSize() override;
    void Resize(double width, double height) override;
    bool DDP(int filter, bool autoBackground, bool autoMidLevel, double background, double midLevel,
             double cutoff) override;
    void FFTFilter(int type, const std::string &cutoff, const std::string &weight) override;
    void UnsharpMask(int filter, double weight, bool geometricMask, double cutoff) override;

private:
    std::shared_ptr<EngineCalls> calls_;
};

/// "Remove_Blooming.Plugin" that records RemoveBlooms(saturation, length, width, flag, image name).
class RecordingBloomPlugin : public engine::RemoveBloomingPlugin {
public:
    explicit RecordingBloomPlugin(std::shared_ptr<EngineCalls> calls) : calls_(std::move(calls)) {}
    bool RemoveBlooms(double saturation, int length, int width, int &flag, engine::Document &document) override;

private:
    std::shared_ptr<EngineCalls> calls_;
};

/// "Quillon.Plugin" that records, at quillonize, every property as it was then. Its
/// properties start at -7 (the ticks too) so that one the program did not set shows.
class RecordingQuillonPlugin : public engine::QuillonPlugin {
public:
    explicit RecordingQuillonPlugin(std::shared_ptr<EngineCalls> calls);
    void quillonize(engine::Document &document) override;

private:
    std::shared_ptr<EngineCalls> calls_;
};

/// Registers the two recording plug-ins in place of the engine's. The Quillon fake starts
/// with `quillonSaveSettings` as its saveSettings, so a test can see whether the program set it.
void registerRecordingPlugins(engine::ObjectRegistry &registry, const std::shared_ptr<EngineCalls> &calls,
                              bool quillonSaveSettings = false);

/// A number as the fakes record it: shortest form ("80", "0.5", "65000").
std::string shortNumber(double value);
