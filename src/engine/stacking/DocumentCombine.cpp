/*
 * Implements the document's combine calls. CombineImages stacks the other open documents,
 * CombineFiles stacks the FITS files matching a pattern, and stackFiles does the same for callers
 * without a document. combineCallOf checks the call's numbers and the document's combine
 * properties and turns them into one CombineCall. Each frame becomes a StackFrame whose loaders
 * read or debayer its pixels only when called. stackSelected prepares, filters and combines the
 * frames, and the document then takes the stacked image, the rejection figures and maps, the
 * left-out frames and the frame table; the maps can later be opened as documents of their own.
 */
#include "engine/automation/Application.h"
#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/fits/FilePattern.h"
#include "engine/fits/FitsFile.h"
#include "engine/processing/Debayer.h"
#include "engine/stacking/FrameRules.h"
#include "engine/stacking/ImageStack.h"

#include <optional>

namespace engine {
namespace {

/// How a combine debayers raw mosaics (frames whose header names a Bayer pattern) before
/// aligning them: the method made for star fields.
constexpr DebayerMethod mosaicDebayerMethod = DebayerMethod::RCD;

/// Planes moved into a vector one by one: a braced list would copy each of them.
std::vector<Image> planeVector(std::array<Image, 3> &&planes) {
    // Reserving first means the vector never reallocates, so each plane is moved exactly once.
    std::vector<Image> moved;
    moved.reserve(planes.size());
    for (Image &plane : planes)
        moved.push_back(std::move(plane));
    return moved;
}

/// The planes of a raw mosaic, debayered for a combine.
std::vector<Image> debayeredPlanes(const Image &mosaic, const BayerPattern &pattern) {
    // debayer returns three planes as an array; they are moved into the vector the loaders must
    // return.
    return planeVector(debayer(mosaic, pattern, mosaicDebayerMethod));
}

AlignMethod alignMethodOf(int alignType) {
    // Only 0, 1 and 2 pass, and the number is cast unchanged to the AlignMethod of the same value.
    if (alignType < 0 || alignType > 2)
        throw standardError(err::InvalidCall, "alignType " + std::to_string(alignType) +
                                                  " (0 auto correlation, 1 star matching, 2 none)");
    return static_cast<AlignMethod>(alignType);
}

StackMethod stackMethodOf(int combineType) {
    // Seven methods, 0 to 6, cast unchanged like the alignment.
    if (combineType < 0 || combineType > 6)
        throw standardError(err::InvalidCall, "combineType " + std::to_string(combineType) +
                                                  " (0 sum, 1 average, 2 median, 3 sigma clipping, 4 winsorized, "
                                                  "5 linear fit, 6 GESD)");
    return static_cast<StackMethod>(combineType);
}

/// What a combine call asks for: its arguments with the document's combine properties.
struct CombineCall {
    AlignMethod align = AlignMethod::None;
    Normalisation normalisation = Normalisation::None;
    CombineOptions options;
    std::optional<QualityWeight> quality; // weights from the frames' measures
};

// Both document properties are checked even when normalize is false, so a bad CombineNormalization
// throws whether or not it would be used.
CombineCall combineCallOf(int alignType, bool normalize, int combineType, const Document &document) {
    CombineCall call;
    call.align = alignMethodOf(alignType);
    call.options.method = stackMethodOf(combineType);
    if (document.CombineNormalization < 0 || document.CombineNormalization > 3)
        throw standardError(err::InvalidCall, "CombineNormalization " + std::to_string(document.CombineNormalization) +
                                                  " (0 by the method, 1 additive, 2 multiplicative, 3 additive with scale)");
    if (document.CombineWeighting < 0 || document.CombineWeighting > 3)
        throw standardError(err::InvalidCall, "CombineWeighting " + std::to_string(document.CombineWeighting) +
                                                  " (0 none, 1 noise, 2 FWHM, 3 stars)");
    // Without normalize the call keeps Normalisation::None. A stored value of 1 to 3 is cast
    // directly; 0 picks AdditiveScale for methods that rejects() accepts and Additive otherwise.
    if (normalize)
        call.normalisation = document.CombineNormalization != 0 ? static_cast<Normalisation>(document.CombineNormalization)
                             : rejects(call.options.method) ? Normalisation::AdditiveScale
                                                            : Normalisation::Additive;
    call.options.low = document.CombineKappaLow;
    call.options.high = document.CombineKappaHigh;
    // Only weighting 1 goes into the combine options; 2 and 3 become quality weights computed
    // later from each frame's measures, and 0 leaves both unset.
    call.options.weighting = document.CombineWeighting == 1 ? FrameWeighting::Noise : FrameWeighting::None;
    if (document.CombineWeighting == 2)
        call.quality = QualityWeight::Fwhm;
    else if (document.CombineWeighting == 3)
        call.quality = QualityWeight::Stars;
    call.options.rejectionMaps = document.CombineRejectionMaps;
    return call;
}

// Keeps only the frames the report marks as not included, with the reason recorded for each.
std::vector<Document::LeftOutFrame> leftOutOf(const StackReport &report) {
    std::vector<Document::LeftOutFrame> leftOut;
    for (const FrameOutcome &outcome : report.frames)
        if (!outcome.included)
            leftOut.push_back({outcome.name, outcome.reason});
    return leftOut;
}

/// stackFrames with the frame rules applied between preparing and combining, and the weights
/// the frames' measures give.
StackResult stackSelected(const std::vector<StackFrame> &frames, const CombineCall &call, const FrameSelection &rules,
                          Progress *progress) {
    // Frames are prepared (aligned and normalised) before the rules run, so selectFrames can judge
    // them on the prepared report; it returns how many it left out, which goes into the header.
    PreparedStack prepared = prepareStack(frames, call.align, call.normalisation, progress);
    const int leftOut = selectFrames(prepared, rules);
    CombineOptions options = call.options;
    // A median takes every frame alike.
    const std::optional<QualityWeight> quality = options.method == StackMethod::Median ? std::nullopt : call.quality;
    // Quality weights come from the prepared report, so they cover only the frames that remain
    // after selection.
    if (quality)
        options.weights = qualityWeights(prepared.report, *quality);
    StackResult result = combinePrepared(prepared, options, progress);
    // Only the first frame is checked, so the history card describes the stack by that frame
    // alone.
    const StackFrame &reference = frames.front();
    if (reference.colour() && bayerPatternOf(reference.header, reference.height))
        result.header.appendCard(std::string("HISTORY Raw mosaics debayered (") +
                                 debayerMethodName(mosaicDebayerMethod) + ") before aligning");
    describeSelection(result.header, rules, leftOut);
    if (quality)
        describeQualityWeights(result.header, *quality, !options.weights.empty());
    return result;
}

/// Puts a stack into a document: one plane, or red, green and blue.
void assignStack(Document &document, StackResult &&result) {
    // No colour planes means a single-plane stack. Otherwise result.image is the first plane and
    // colourPlanes hold the other two.
    if (result.colourPlanes.empty()) {
        document.assign(std::move(result.image), std::move(result.header));
        return;
    }
    std::vector<Image> planes{std::move(result.image)};
    for (Image &plane : result.colourPlanes)
        planes.push_back(std::move(plane));
    document.assignPlanes(std::move(planes), std::move(result.header));
}

} // namespace

// The last argument is unnamed and ignored.
void Document::CombineImages(int alignType, bool normalize, int combineType, bool) {
    const CombineCall call = combineCallOf(alignType, normalize, combineType, *this);
    const auto application = application_.lock();
    // Without the application there is no list of open documents to take frames from.
    if (!application)
        throw standardError(err::ObjectNotSet, "CombineImages needs the application's open documents");
    // The documents stay referenced for the whole combine, so their pixels can be read in place.
    // Taken at once: a document opened elsewhere during the combine takes no part in it.
    const std::vector<std::shared_ptr<Document>> documents = application->Documents().openDocuments();
    std::vector<StackFrame> frames;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Document *source = documents[i].get();
        // The calling document is the stack's destination, and documents without pixels have
        // nothing to combine.
        if (source == this || source->image_.empty())
            continue;
        // Unnamed documents are numbered from 1 by their place in the open list; e.g. the third
        // becomes "document 3".
        const std::string name = source->displayName_.empty() ? "document " + std::to_string(i + 1) : source->displayName_;
        // The loaders capture a raw pointer, which stays valid because the documents vector above
        // holds the shared pointers until the combine ends.
        StackFrame frame{name, source->image_.width, source->image_.height, source->header_,
                         [source] { return source->image_; }, {}};
        // A three-plane document gives its own planes; a single plane with a Bayer pattern is
        // debayered when loaded; anything else stays monochrome.
        if (source->planeCount() == 3)
            frame.loadColour = [source] {
                return planeVector({source->plane(0), source->plane(1), source->plane(2)});
            };
        else if (const auto pattern = source->bayerPattern())
            frame.loadColour = [source, pattern] { return debayeredPlanes(source->image_, *pattern); };
        frames.push_back(std::move(frame));
    }
    if (frames.empty())
        throw standardError(err::InvalidCall, "CombineImages: no other open document holds an image to combine");
    StackResult result = stackSelected(frames, call, CombineFrameRules, &application->progress());
    // The rejection maps are moved out of the result before assignStack takes what remains of it.
    setRejection(result.report.rejectedLowPercent, result.report.rejectedHighPercent, std::move(result.rejectedLow),
                 std::move(result.rejectedHigh));
    std::vector<FrameRow> table = frameTableOf(result.report, call.align);
    // The table names each frame by its file where it has one, so that it can be opened again.
    for (std::size_t row = 0, i = 0; i < documents.size(); ++i)
        if (documents[i].get() != this && !documents[i]->image_.empty()) {
            // The row counter advances under the same test as the frame loop, so it stays in step
            // with the frames built above.
            if (!documents[i]->filePath_.empty())
                table[row].file = documents[i]->filePath_;
            ++row;
        }
    assignStack(*this, std::move(result));
    // assignStack moves only the image, header and colour planes, so the report can still be read
    // here.
    leftOut_ = leftOutOf(result.report);
    setFrameTable(std::move(table));
}

// Only the header and dimensions are read now. Each loader opens the file again when called, so
// pixels are read only when the stack asks for them.
StackFrame stackFrameOf(const std::string &path) {
    const FitsImageReader reader(path);
    StackFrame frame{path, reader.width(), reader.height(), reader.header(),
                     [path] { return FitsImageReader(path).readImage(); }, {}};
    // Three planes are read as colour; a single plane whose header names a Bayer pattern is
    // debayered on load.
    if (reader.planeCount() == 3)
        frame.loadColour = [path] { return FitsImageReader(path).readPlanes(); };
    else if (const auto pattern = bayerPatternOf(reader.header(), reader.height()))
        frame.loadColour = [path, pattern] { return debayeredPlanes(FitsImageReader(path).readImage(), *pattern); };
    return frame;
}

std::vector<StackFrame> stackFramesOf(const std::string &pattern) {
    std::vector<StackFrame> frames;
    for (const std::string &path : filesMatching(pattern))
        frames.push_back(stackFrameOf(path));
    return frames;
}

StackResult stackFiles(const std::string &pattern, int alignType, bool normalize, int combineType, Progress *progress) {
    // A default Document supplies the combine properties, and stackFrames is called directly, so
    // no frame rules or quality weights apply here.
    const CombineCall call = combineCallOf(alignType, normalize, combineType, Document());
    return stackFrames(stackFramesOf(pattern), call.align, call.normalisation, call.options, progress);
}

void Document::CombineFiles(const std::string &pattern, int alignType, bool normalize, int combineType, bool) {
    const CombineCall call = combineCallOf(alignType, normalize, combineType, *this);
    const auto application = application_.lock();
    // Without the application the combine still runs, only with no progress reporting.
    StackResult result =
        stackSelected(stackFramesOf(pattern), call, CombineFrameRules, application ? &application->progress() : nullptr);
    setRejection(result.report.rejectedLowPercent, result.report.rejectedHighPercent, std::move(result.rejectedLow),
                 std::move(result.rejectedHigh));
    std::vector<FrameRow> table = frameTableOf(result.report, call.align);
    assignStack(*this, std::move(result));
    leftOut_ = leftOutOf(result.report);
    setFrameTable(std::move(table));
}

double Document::RejectedLowPercent() const { return rejectedLowPercent_; }
double Document::RejectedHighPercent() const { return rejectedHighPercent_; }

void Document::setRejection(double lowPercent, double highPercent, Image mapLow, Image mapHigh) {
    rejectedLowPercent_ = lowPercent;
    rejectedHighPercent_ = highPercent;
    rejectionMapLow_ = std::move(mapLow);
    rejectionMapHigh_ = std::move(mapHigh);
}

std::shared_ptr<Document> Document::mapDocument(const Image &map, const char *side) {
    // An empty map means no rejection took place, so the caller gets a null document.
    if (map.empty())
        return nullptr;
    const auto application = application_.lock();
    // The new document is created through the application when one is alive, and as a standalone
    // document otherwise.
    std::shared_ptr<Document> document = application ? application->newDocument() : std::make_shared<Document>();
    FitsHeader header;
    header.appendCard(std::string("HISTORY Frames rejected ") + side + " per pixel");
    // The map is passed by const reference, so the stored map stays in this document and can be
    // fetched again.
    document->assign(map, std::move(header));
    return document;
}

std::shared_ptr<Document> Document::RejectionMapLow() { return mapDocument(rejectionMapLow_, "low"); }
std::shared_ptr<Document> Document::RejectionMapHigh() { return mapDocument(rejectionMapHigh_, "high"); }

} // namespace engine
