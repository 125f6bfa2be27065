#pragma once

#include "AutomationObject.h"
#include "FitsHeader.h"
#include "FitsValue.h"
#include "Image.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {

class Application;

/// An image document: float pixels, the header cards read with it, and display limits.
/// Members carry the automation names; they are virtual so that tests can register a
/// recording fake under "MaxIm.Document".
class Document : public AutomationObject {
public:
    explicit Document(std::weak_ptr<Application> application = {});

    /// Reads the first image of a FITS file (see FitsImageReader); the document keeps every
    /// header card for the save. Display limits come from CBLACK/CWHITE when the file has
    /// them, else from the image's minimum and maximum.
    virtual void OpenFile(const std::string &path);

    /// Writes FITS 16-bit unsigned (format 3, size format 1; `stretch` must be false), safely
    /// through a temporary file. Other codes raise 5.
    virtual void SaveFile(const std::string &path, int format, bool stretch, int sizeFormat);

    /// The file name with extension, no folder, of the last file opened or saved.
    virtual std::string DisplayName() const;

    virtual FitsValue GetFITSKey(const std::string &keyword) const;
    /// Raises 5 for a keyword FITS does not allow.
    virtual void SetFITSKey(const std::string &keyword, const FitsValue &value);

    virtual int XSize() const;
    virtual int YSize() const;
    /// The pixels, indexed x, y from 0 (Image::at).
    virtual const Image &imageArray() const;

    virtual double StretchMin() const;
    virtual void SetStretchMin(double value);
    virtual double StretchMax() const;
    virtual void SetStretchMax(double value);

    /// Stretch(0, 1, 2, 0): linear stretch that brings the brightest pixel to 65535.
    /// Other codes raise 5.
    virtual void Stretch(int mode, int type, int range, int flags);

    /// Applies the application's prepared calibration set. Raises 65535 when the set
    /// does not match this image, with a description naming the frame.
    virtual void Calibrate();

    // Engine-side access, not part of the automation interface.
    Image &image() { return image_; }
    FitsHeader &header() { return header_; }
    const FitsHeader &header() const { return header_; }
    /// Replaces pixels and header, as a master build or combine does; limits become automatic.
    void assign(Image image, FitsHeader header);

protected:
    std::weak_ptr<Application> application_;
    Image image_;
    FitsHeader header_;
    std::string displayName_;
    double stretchMin_ = 0.0;
    double stretchMax_ = 0.0;

private:
    /// Raises 91 naming the member when the document holds no image.
    void requireImage(const char *member) const;
    /// Display limits from the given values, else from the image's darkest and brightest pixel.
    void resetDisplayLimits(std::optional<double> black, std::optional<double> white);
};

} // namespace engine
