#pragma once

#include "TestProgram.h"
#include "engine/automation/Document.h"
#include "fits/SyntheticFits.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The calls a RecordingDocument saw, in order ("OpenFile a.fit", "Calibrate a.fit",
/// "SaveFile /out/a_CAL.fit"), and a hook run after each call is recorded.
struct CallLog {
    std::vector<std::string> calls;
    std::function<void(const std::string &call)> afterCall;
    void record(const std::string &call);
    /// The recorded calls that start with `what`.
    std::vector<std::string> callsOf(const std::string &what) const;
};

/// A real engine document that also records OpenFile, Calibrate and SaveFile.
class RecordingDocument : public engine::Document {
public:
    RecordingDocument(std::weak_ptr<engine::Application> application, std::shared_ptr<CallLog> log);
    void OpenFile(const std::string &path) override;
    void Calibrate() override;
    void SaveFile(const std::string &path, int format, bool stretch, int sizeFormat) override;
    /// Recorded as "CombineImages <align> <combine>" and "CombineFiles <pattern> <align> <combine>".
    void CombineImages(int alignType, bool normalize, int combineType, bool reserved) override;
    void CombineFiles(const std::string &pattern, int alignType, bool normalize, int combineType,
                      bool reserved) override;

private:
    std::shared_ptr<CallLog> log_;
};

/// Four star-field lights of 256 x 256, M42_001.fit to M42_004.fit, written into `folder`
/// (ending with the separator) shifted against each other; M42_003.fit is sky without stars
/// and cannot be aligned.
void writeStarLightsWithOneUnalignable(const QString &folder);

/// The names of a night's folders inside the test program's temporary folder.
struct NightFolders {
    QString input = QStringLiteral("in");
    QString output = QStringLiteral("out");
    QString combine = QStringLiteral("combined");
    QString calibration = QStringLiteral("cal");
};

/// A night of synthetic frames in a test program: three bias, three dark and two flat
/// frames listed in the group editor, and light frames whose calibrated value at (x, y) is
/// known: signal(i, x, y). Calibration uses the manual dark scale 0.5 and median combines.
class Night {
public:
    static constexpr int kWidth = 16;
    static constexpr int kHeight = 12;
    static constexpr double kDarkScale = 0.5;

    explicit Night(int lightCount = 10, const NightFolders &folders = {});

    Program &program() { return *test.program; }
    ScriptedDialogs &dialogs() { return test.dialogs; }

    /// Runs the program's start-up, then puts the night's group and folders back in place
    /// of what the settings load set.
    bool start();

    /// Documents are RecordingDocuments from here on; returns their log.
    std::shared_ptr<CallLog> recordDocuments();

    /// Writes a light frame into the input folder (not listed until refreshInput()) that
    /// calibrates to signal(index, x, y); `cards` replace the usual EXPTIME and CCD-TEMP.
    void writeLight(const QString &name, int index, const std::vector<testfits::Card> &cards = {},
                    int width = kWidth, int height = kHeight);
    /// The same for a light that calibrates to signalAt(x, y).
    void writeLight(const QString &name, const std::function<double(int x, int y)> &signalAt,
                    const std::vector<testfits::Card> &cards = {}, int width = kWidth, int height = kHeight);
    /// Lists the input folder afresh and selects every file.
    void refreshInput();

    /// Runs as the user would: Process, then the timer's handler.
    void process();

    static double signal(int index, int x, int y);
    /// The light frame pixel at (x, y) that calibrates to `signal`.
    static double rawLight(double signal, int x, int y);

    /// Largest difference between a saved output and signal(index, ...); infinity when the
    /// file has another size.
    double calibrationError(const QString &outputFile, int index) const;

    QStringList outputFiles() const;

    TestProgram test;
    QString inputFolder;   // ends with the separator
    QString outputFolder;  // ends with the separator
    QString combineFolder; // ends with the separator
    QString calibrationFolder;
    QStringList lightNames;

private:
    void writeGroup();
    void pointFolders();
};
