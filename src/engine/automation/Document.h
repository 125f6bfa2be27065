#pragma once

#include "engine/automation/AutomationObject.h"
#include "engine/automation/FrameSelection.h"
#include "engine/automation/FrameTable.h"
#include "engine/core/Image.h"
#include "engine/fits/BayerPattern.h"
#include "engine/fits/FitsHeader.h"
#include "engine/fits/FitsValue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Application;

/// An image document: float pixels in one plane (monochrome, or a raw mosaic whose header
/// names its Bayer pattern) or three (red, green, blue), the header cards read with it, and
/// display limits (one pair for every plane).
/// Members carry the automation names; they are virtual so that tests can register a
/// recording fake under "MaxIm.Document".
class Document : public AutomationObject {
public:
    explicit Document(std::weak_ptr<Application> application = {});

    /// Reads the first image of a FITS file, all three planes of a colour one (see
    /// FitsImageReader); the document keeps every
    /// header card for the save. Display limits come from CBLACK/CWHITE when the file has
    /// them, else from the image's minimum and maximum.
    virtual void OpenFile(const std::string &path);

    /// Writes FITS (format 3, `stretch` false) as 16-bit unsigned (size format 1) or 32-bit
    /// float (size format 3), every plane, safely through a temporary file. Other codes raise 5.
    virtual void SaveFile(const std::string &path, int format, bool stretch, int sizeFormat);

    /// The file name with extension, no folder, of the last file opened or saved.
    virtual std::string DisplayName() const;

    virtual FitsValue GetFITSKey(const std::string &keyword) const;
    /// Raises 5 for a keyword FITS does not allow.
    virtual void SetFITSKey(const std::string &keyword, const FitsValue &value);

    virtual int XSize() const;
    virtual int YSize() const;
    /// The pixels of plane 0, indexed x, y from 0 (Image::at).
    virtual const Image &imageArray() const;

    virtual double StretchMin() const;
    virtual void SetStretchMin(double value);
    virtual double StretchMax() const;
    virtual void SetStretchMax(double value);

    /// Stretch(0, 1, 2, 0): linear stretch that brings the brightest pixel (of every plane) to
    /// 65535, every plane by the same factor. Other codes raise 5.
    virtual void Stretch(int mode, int type, int range, int flags);

    /// Applies the application's prepared calibration set. Raises 65535 when the set
    /// does not match this image, with a description naming the frame, and for a colour
    /// document (raw frames are calibrated before they are debayered).
    virtual void Calibrate();

    // Processing, in place. Arguments out of range raise 5 naming the argument; blank (NaN)
    // pixels neither spread nor stop an operation. A colour document's planes are each
    // processed on their own, alike (DDP finds each plane's background and mid level).
    // Flip and Mirror of a raw mosaic move its pattern in the header with the pixels;
    // DoubleSize and Resize refuse a raw mosaic (5): it is resized once debayered.
    // Display limits and Stretch are over every plane together: one pair of limits shows
    // a colour image with its colours in balance.

    /// Replaces the pixels listed in the bad-pixel map `<mapName>.map` of the application's
    /// map folder by the median of their good neighbours. Raises 53 naming the path looked
    /// for, 13 naming the file and line for a line that is not two in-range integers.
    virtual void RemoveBadPixels(const std::string &mapName, int mode);
    /// 0 high pass, 1 high pass more, 2 low pass, 3 low pass more; 4 dead- and 5 hot-pixel
    /// repair with a threshold in percent of the local median; 6 average, 7 median,
    /// 8 dilation, 9 erosion over an argument x argument kernel (3, 5 or 7).
    virtual void KernelFilter(int type, std::optional<double> argument = std::nullopt);
    virtual void FlattenBackground();
    virtual void RemoveGradient();
    virtual void Flip();
    virtual void Mirror();
    virtual void DoubleSize();
    virtual void Resize(double width, double height);
    /// Digital development; returns true when it was applied.
    virtual bool DDP(int filter, bool autoBackground, bool autoMidLevel, double background, double midLevel,
                     double cutoff);
    /// Cutoff and weight come as texts; texts that are not numbers raise 13.
    virtual void FFTFilter(int type, const std::string &cutoff, const std::string &weight);
    virtual void UnsharpMask(int filter, double weight, bool geometricMask, double cutoff);

    /// Turns a raw mosaic into red, green and blue planes. method is a DebayerMethod value;
    /// pattern "" takes the header's (bayerPattern()), a name ("RGGB", "BGGR", "GRBG",
    /// "GBRG") overrides it as it lies over the stored pixels. Raises 5 naming the document
    /// when it has no pattern, holds three planes already, or for an unknown method or
    /// pattern name. Afterwards the header's pattern keys are gone and a HISTORY card says
    /// how it was debayered.
    virtual void Debayer(int method, const std::string &pattern = "");

    // Alignment and combining, into this document.
    //
    // combineType: 0 sum, 1 average, 2 median, 3 sigma clipping, 4 winsorized sigma clipping,
    // 5 linear-fit clipping, 6 generalised extreme Studentized deviate (GESD); from 3 on each
    // pixel's outliers are rejected and the kept values averaged. normalize false: values
    // are combined as they are; true: as CombineNormalization says. The properties below are
    // read by each combine; at their first values a five-argument call means what it always
    // meant.

    /// Kappas below and above (types 3 to 5, more than 0); for GESD the largest fraction of
    /// outliers and the significance (each more than 0, at most 0.5). Others raise 5.
    double CombineKappaLow = 3.0;
    double CombineKappaHigh = 3.0;
    /// With normalize true: 0 by the method (additive for types 0 to 2, additive with scale
    /// for the rejection types), 1 additive, 2 multiplicative, 3 additive with scale. Other
    /// values raise 5.
    int CombineNormalization = 0;
    /// 0 every frame the same, 1 each frame by 1 / its background noise squared, 2 by 1 / its
    /// median star FWHM squared, 3 by its star count (sums, averages and rejection types; a
    /// median weighs every frame alike). Other values raise 5.
    int CombineWeighting = 0;
    /// Rejection types: keep the per-pixel counts of frames rejected low and high.
    bool CombineRejectionMaps = false;

    /// The frames the next combine leaves out before stacking (FrameSelection.h); no rule at
    /// first, so that a combine means what it always meant.
    FrameSelection CombineFrameRules;

    /// Combines the documents open in the application other than this one, in the order
    /// they were opened; the first is the reference.
    virtual void CombineImages(int alignType, bool normalize, int combineType, bool reserved);
    /// Aligns and combines the files that match a folder + wildcard pattern (`*`, `?`,
    /// names matched without regard to case), streaming them from disk; the first file in
    /// name order is the reference.
    virtual void CombineFiles(const std::string &pattern, int alignType, bool normalize, int combineType,
                              bool reserved);
    /// After a rejection combine, the values rejected low and high in percent of all values
    /// combined; 0 after any other.
    virtual double RejectedLowPercent() const;
    virtual double RejectedHighPercent() const;
    /// After a rejection combine with CombineRejectionMaps: a new document holding, per pixel,
    /// the number of frames rejected low (high); nullptr otherwise.
    virtual std::shared_ptr<Document> RejectionMapLow();
    virtual std::shared_ptr<Document> RejectionMapHigh();

    // Engine-side access, not part of the automation interface.

    /// A frame that the last combine into this document left out, and why.
    struct LeftOutFrame {
        std::string name; // as the combine named it: a document's name or a file's path
        std::string reason;
    };
    /// The frames the last CombineImages or CombineFiles left out, in input order; empty
    /// once anything else has filled the document.
    const std::vector<LeftOutFrame> &leftOutFrames() const { return leftOut_; }
    /// Names a document that stands for no file yet (a combine) by the file it will be saved
    /// as, so that messages about it name something.
    void setDisplayName(std::string name) { displayName_ = std::move(name); }
    /// Plane 0: a monochrome image, a raw mosaic, or a colour image's red.
    Image &image() { return image_; }
    /// 1, or 3 for a colour document (red, green, blue).
    int planeCount() const { return 1 + static_cast<int>(morePlanes_.size()); }
    const Image &plane(int index) const;
    Image &plane(int index);
    /// The raw mosaic's pattern from its header, as it lies over the stored pixels; nullopt
    /// for a monochrome image and for a colour document.
    std::optional<BayerPattern> bayerPattern() const;
    FitsHeader &header() { return header_; }
    const FitsHeader &header() const { return header_; }
    /// Replaces pixels and header, as a master build or combine does; limits become automatic
    /// and the document stands for no file until it is saved.
    void assign(Image image, FitsHeader header);
    /// The same with one plane or three of one size (red, green, blue); another count or
    /// planes of different sizes raise 5.
    void assignPlanes(std::vector<Image> planes, FitsHeader header);
    /// The full path of the file last opened or saved; empty when there is none.
    const std::string &filePath() const { return filePath_; }
    /// After a combine into this document: every frame read, measured, with its fate (the
    /// file column holds each frame's path, or its document's name when it came from no
    /// file); empty otherwise.
    const std::vector<FrameRow> &frameTable() const { return frameTable_; }
    void setFrameTable(std::vector<FrameRow> rows) { frameTable_ = std::move(rows); }
    /// What the last combine rejected (empty maps when none were made).
    void setRejection(double lowPercent, double highPercent, Image mapLow, Image mapHigh);

protected:
    std::weak_ptr<Application> application_;
    Image image_;                   // plane 0
    std::vector<Image> morePlanes_; // planes 1 and 2 of a colour document, else none
    FitsHeader header_;
    std::string displayName_;
    std::string filePath_;
    double stretchMin_ = 0.0;
    double stretchMax_ = 0.0;
    std::vector<FrameRow> frameTable_;
    double rejectedLowPercent_ = 0.0;
    double rejectedHighPercent_ = 0.0;
    Image rejectionMapLow_;
    Image rejectionMapHigh_;
    std::vector<LeftOutFrame> leftOut_;

private:
    /// Raises 91 naming the member when the document holds no image.
    void requireImage(const char *member) const;
    /// Every plane, for the members that work on all of them alike.
    std::vector<const Image *> planePointers() const;
    /// Display limits from the given values, else from the pixels of every plane.
    void resetDisplayLimits(std::optional<double> black, std::optional<double> white);
    /// After a processing step: limits that no longer show any of the pixels' range (or are
    /// not increasing) give way to automatic ones; limits that still do are the user's and stay.
    void keepDisplayLimitsMeaningful();
    /// A new document of the application holding a rejection map.
    std::shared_ptr<Document> mapDocument(const Image &map, const char *side);
};

} // namespace engine
