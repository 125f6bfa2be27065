#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FilePattern.h"
#include "engine/fits/FitsFile.h"
#include "engine/stacking/FrameRules.h"
#include "engine/stacking/ImageStack.h"

namespace engine {
namespace {

AlignMethod alignMethodOf(int alignType) {
    if (alignType < 0 || alignType > 2)
        throw standardError(err::InvalidCall, "alignType " + std::to_string(alignType) +
                                                  " (0 auto correlation, 1 star matching, 2 none)");
    return static_cast<AlignMethod>(alignType);
}

StackMethod stackMethodOf(int combineType) {
    if (combineType < 0 || combineType > 2)
        throw standardError(err::InvalidCall,
                            "combineType " + std::to_string(combineType) + " (0 sum, 1 average, 2 median)");
    return static_cast<StackMethod>(combineType);
}

/// stackFrames with the frame rules applied between preparing and combining.
StackResult stackSelected(const std::vector<StackFrame> &frames, AlignMethod align, StackMethod method, bool normalize,
                          const FrameSelection &rules, Progress *progress) {
    PreparedStack prepared = prepareStack(frames, align, normalize, progress);
    const int leftOut = selectFrames(prepared, rules);
    StackResult result = combinePrepared(prepared, method, progress);
    describeSelection(result.header, rules, leftOut);
    return result;
}

} // namespace

void Document::CombineImages(int alignType, bool normalize, int combineType, bool) {
    const AlignMethod align = alignMethodOf(alignType);
    const StackMethod method = stackMethodOf(combineType);
    const auto application = application_.lock();
    if (!application)
        throw standardError(err::ObjectNotSet, "CombineImages needs the application's open documents");
    // The documents stay referenced for the whole combine, so their pixels can be read in place.
    // Taken at once: a document opened elsewhere during the combine takes no part in it.
    const std::vector<std::shared_ptr<Document>> documents = application->Documents().openDocuments();
    std::vector<StackFrame> frames;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Document *source = documents[i].get();
        if (source == this || source->image_.empty())
            continue;
        const std::string name = source->displayName_.empty() ? "document " + std::to_string(i + 1) : source->displayName_;
        frames.push_back({name, source->image_.width, source->image_.height, source->header_,
                          [source] { return source->image_; }});
    }
    if (frames.empty())
        throw standardError(err::InvalidCall, "CombineImages: no other open document holds an image to combine");
    StackResult result = stackSelected(frames, align, method, normalize, CombineFrameRules, &application->progress());
    std::vector<FrameRow> table = frameTableOf(result.report, align);
    // The table names each frame by its file where it has one, so that it can be opened again.
    for (std::size_t row = 0, i = 0; i < documents.size(); ++i)
        if (documents[i].get() != this && !documents[i]->image_.empty()) {
            if (!documents[i]->filePath_.empty())
                table[row].file = documents[i]->filePath_;
            ++row;
        }
    assign(std::move(result.image), std::move(result.header));
    setFrameTable(std::move(table));
}

std::vector<StackFrame> stackFramesOf(const std::string &pattern) {
    std::vector<StackFrame> frames;
    for (const std::string &path : filesMatching(pattern)) {
        const FitsImageReader reader(path);
        frames.push_back({path, reader.width(), reader.height(), reader.header(),
                          [path] { return FitsImageReader(path).readImage(); }});
    }
    return frames;
}

StackResult stackFiles(const std::string &pattern, int alignType, bool normalize, int combineType, Progress *progress) {
    const AlignMethod align = alignMethodOf(alignType);
    const StackMethod method = stackMethodOf(combineType);
    return stackFrames(stackFramesOf(pattern), align, method, normalize, progress);
}

void Document::CombineFiles(const std::string &pattern, int alignType, bool normalize, int combineType, bool) {
    const auto application = application_.lock();
    const AlignMethod align = alignMethodOf(alignType);
    const StackMethod method = stackMethodOf(combineType);
    StackResult result = stackSelected(stackFramesOf(pattern), align, method, normalize, CombineFrameRules,
                                       application ? &application->progress() : nullptr);
    std::vector<FrameRow> table = frameTableOf(result.report, align);
    assign(std::move(result.image), std::move(result.header));
    setFrameTable(std::move(table));
}

} // namespace engine
