#include "engine/automation/Application.h"
#include "engine/calibration/PreparedCalibration.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FitsFile.h"
#include "engine/stacking/FrameCombiner.h"

#include <new>

namespace engine {
namespace {

/// Adds a frame after checking that it opens as a FITS image. Any change to the set makes
/// the prepared calibration stale, so it is dropped until the next CalSet.
bool addFrame(std::vector<std::string> &frames, std::shared_ptr<const PreparedCalibration> &prepared,
              const std::string &path) {
    try {
        const FitsImageReader reader(path);
        if (reader.width() <= 0 || reader.height() <= 0)
            return false;
    } catch (const AutomationError &) {
        return false;
    }
    frames.push_back(path);
    prepared.reset();
    return true;
}

/// One kind's frames, opened once for the whole CalSet.
struct OpenedKind {
    const char *name;
    const std::vector<std::string> &paths;
    std::vector<FitsImageReader> readers;
};

void openKind(OpenedKind &kind) {
    kind.readers.reserve(kind.paths.size());
    for (const std::string &path : kind.paths) {
        try {
            kind.readers.emplace_back(path);
        } catch (const AutomationError &error) {
            throw AutomationError(err::Calibration,
                                  std::string("The ") + kind.name + " frame " + path + " cannot be read: " +
                                      error.description());
        }
    }
}

/// Every frame of the set must have the first frame's size.
void checkOneSize(const std::vector<OpenedKind *> &kinds) {
    const FitsImageReader *reference = nullptr;
    const std::string *referencePath = nullptr;
    for (const OpenedKind *kind : kinds) {
        for (std::size_t i = 0; i < kind->readers.size(); ++i) {
            const FitsImageReader &frame = kind->readers[i];
            if (!reference) {
                reference = &frame;
                referencePath = &kind->paths[i];
                continue;
            }
            if (frame.width() != reference->width() || frame.height() != reference->height())
                throw AutomationError(
                    err::Calibration,
                    std::string("The ") + kind->name + " frame " + kind->paths[i] + " is " +
                        std::to_string(frame.width()) + " x " + std::to_string(frame.height()) + " pixels but " +
                        *referencePath + " is " + std::to_string(reference->width()) + " x " +
                        std::to_string(reference->height()) + " pixels; all calibration frames must have one size");
        }
    }
}

std::optional<CombinedFrame> combineKind(const OpenedKind &kind, const CombineRequest &request) {
    if (kind.readers.empty())
        return std::nullopt;
    return combineFrames(kind.readers, kind.paths, request);
}

CombineMethod methodFor(bool median) {
    return median ? CombineMethod::Median : CombineMethod::Average;
}

/// A new document holding one kind of the prepared set, or nullptr when the kind has no frames.
std::shared_ptr<Document> masterOf(Application &application, const std::vector<std::string> &frames,
                                   std::optional<CombinedFrame> PreparedCalibration::*kind) {
    if (frames.empty())
        return nullptr;
    // Without a CalSet since the last change, prepare the set now. The call is the engine's
    // own, not the automation member, so a recording fake does not log a CalSet nobody made.
    if (!application.preparedCalibration())
        application.Application::CalSet();
    const std::shared_ptr<const PreparedCalibration> prepared = application.preparedCalibration();
    const CombinedFrame &combined = *((*prepared).*kind);
    std::shared_ptr<Document> document = application.newDocument();
    try {
        document->assign(combined.image, combined.header);
    } catch (const std::bad_alloc &) {
        throw standardError(err::OutOfMemory, "copying a master calibration frame");
    }
    return document;
}

} // namespace

void Application::CalClear() {
    calFrames_ = {};
    prepared_.reset();
}

bool Application::CalAddBias(const std::string &path) {
    return addFrame(calFrames_.bias, prepared_, path);
}

bool Application::CalAddDark(const std::string &path) {
    return addFrame(calFrames_.dark, prepared_, path);
}

bool Application::CalAddFlat(const std::string &path) {
    return addFrame(calFrames_.flat, prepared_, path);
}

void Application::CalSet() {
    prepared_.reset();
    OpenedKind bias{"bias", calFrames_.bias, {}};
    OpenedKind dark{"dark", calFrames_.dark, {}};
    OpenedKind flat{"flat", calFrames_.flat, {}};
    for (OpenedKind *kind : {&bias, &dark, &flat})
        openKind(*kind);
    checkOneSize({&bias, &dark, &flat});

    // The bias follows the dark's combine method: both are read-noise frames.
    auto prepared = std::make_shared<PreparedCalibration>();
    try {
        using Activity = Progress::Activity;
        prepared->bias =
            combineKind(bias, {methodFor(CalMedianDark), false, nullptr, "bias", &progress_, Activity::CombiningBias});
        prepared->dark =
            combineKind(dark, {methodFor(CalMedianDark), false, nullptr, "dark", &progress_, Activity::CombiningDark});
        prepared->flat = combineKind(flat, {methodFor(CalMedianFlat), true,
                                            prepared->bias ? &prepared->bias->image : nullptr, "flat", &progress_,
                                            Activity::CombiningFlat});
    } catch (const std::bad_alloc &) {
        throw standardError(err::OutOfMemory, "combining the calibration frames");
    }
    prepared_ = std::move(prepared);
}

std::shared_ptr<Document> Application::CalMasterBias() {
    return masterOf(*this, calFrames_.bias, &PreparedCalibration::bias);
}

std::shared_ptr<Document> Application::CalMasterDark() {
    return masterOf(*this, calFrames_.dark, &PreparedCalibration::dark);
}

std::shared_ptr<Document> Application::CalMasterFlat() {
    return masterOf(*this, calFrames_.flat, &PreparedCalibration::flat);
}

} // namespace engine
