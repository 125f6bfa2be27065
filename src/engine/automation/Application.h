#pragma once

#include "engine/automation/AutomationObject.h"
#include "engine/automation/Document.h"
#include "engine/core/Progress.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct PreparedCalibration; // the combined bias, dark and flat that CalSet builds

/// The documents open in the engine. A document is open from its creation until it is
/// closed here or its last reference goes. A long call may read or extend the collection on
/// a worker thread while the caller's window opens a document, so every member locks it.
class DocumentCollection {
public:
    int Count() const;
    /// Raises 9 for an index outside 0..Count()-1.
    std::shared_ptr<Document> Item(int index) const;
    void Close(int index);
    void CloseAll();

    void add(const std::shared_ptr<Document> &document);
    /// Takes a document out of the collection without closing it: its holder keeps using it,
    /// but it no longer counts as open (a document kept for viewing, which no combine may take).
    void release(const Document &document);
    /// Every open document, in the order they were opened, taken at one moment.
    std::vector<std::shared_ptr<Document>> openDocuments() const;

private:
    void prune() const;
    mutable std::mutex mutex_;
    mutable std::vector<std::weak_ptr<Document>> documents_;
};

/// The application object: engine settings, the calibration set, the open documents.
class Application : public AutomationObject, public std::enable_shared_from_this<Application> {
public:
    bool LockApp = false;
    bool CalMedianDark = false;   // median (else average) combine of bias and dark frames
    bool CalMedianFlat = false;   // median (else average) combine of flat frames
    bool CalAutoFlat = false;     // subtract scaled dark current from flats
    int CalScaleType = 0;         // 0 none, 1 exposure, 2 exposure and temperature, 3 manual
    double CalManualScale = 1.0;
    double DarkDoublingTemperature = 6.0; // degrees C per doubling of dark current (type 2)
    std::string MapFolder;        // where RemoveBadPixels finds `<name>.map`, ending with the separator

    virtual ~Application() = default;

    virtual void CalClear();
    /// Each adds one frame (raw or master) of its kind; false when the file is missing,
    /// not FITS or has no image.
    virtual bool CalAddBias(const std::string &path);
    virtual bool CalAddDark(const std::string &path);
    virtual bool CalAddFlat(const std::string &path);
    /// Combines each kind. Raises 65535 naming the file when frames differ in size or
    /// none can be read.
    virtual void CalSet();
    /// The combined frame of a kind as a new document, or nullptr when the kind has no frames.
    virtual std::shared_ptr<Document> CalMasterBias();
    virtual std::shared_ptr<Document> CalMasterDark();
    virtual std::shared_ptr<Document> CalMasterFlat();

    DocumentCollection &Documents() { return documents_; }

    /// What the long call in work (CalSet, CombineImages, CombineFiles) is doing; a caller
    /// that waits for the call on another thread polls it.
    Progress &progress() { return progress_; }

    /// A new empty document attached to this application and listed in Documents.
    std::shared_ptr<Document> newDocument();
    /// The set that CalSet prepared; nullptr before CalSet or after CalClear.
    std::shared_ptr<const PreparedCalibration> preparedCalibration() const { return prepared_; }

protected:
    struct CalibrationFrames {
        std::vector<std::string> bias, dark, flat;
    };
    CalibrationFrames calFrames_;
    std::shared_ptr<const PreparedCalibration> prepared_;
    DocumentCollection documents_;
    Progress progress_;
};

} // namespace engine
