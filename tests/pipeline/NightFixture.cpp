/*
 * Builds a synthetic observing night for the pipeline tests. Bias, dark and flat frames follow
 * simple pixel formulas and are listed in the group editor, and light frames are built so that
 * bias subtraction, scaled dark subtraction and flat division give back signal(). The Night
 * constructor prepares the program without start-up, writes the group and the lights, then points
 * the main window at the night's folders; start() writes the group and folders again after
 * start-up. RecordingDocument passes each overridden call on to engine::Document and adds a line
 * to a shared CallLog, which recordDocuments installs by registering a document factory with the
 * test registry. calibrationError reads a saved output back and compares it with signal() pixel by
 * pixel.
 */
#include "NightFixture.h"
#include "engine/StarField.h"

#include "app/Startup.h"
#include "engine/automation/Application.h"
#include "forms/GroupEditorWindow.h"
#include "forms/MainWindow.h"
#include "pipeline/BatchRun.h"
#include "state/NumberFormat.h"
#include "toolkit/OptionButtons.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Only the file name goes into the log, so the logged OpenFile lines do not depend on where the
// temporary folder is.
std::string fileNameOf(const std::string &path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// mkpath creates the folder under the test's temporary folder; the returned path has native
// separators and ends with a separator, so callers can append a file name to it directly.
QString makeFolder(TestProgram &test, const QString &name) {
    QDir(test.dir.path()).mkpath(name);
    return QDir::toNativeSeparators(test.dir.filePath(name)) + QDir::separator();
}

// Bias depends on the column only (102, 103, 104 repeating), dark current on the row only (50 to
// 53 repeating), and the flat signal rises linearly from 800 at x = 0 to 1200 at x = kWidth - 1 =
// 15.
double bias(int x, int /*y*/) { return 102.0 + x % 3; }
double darkCurrent(int /*x*/, int y) { return 50.0 + y % 4; }
double flatSignal(int x, int /*y*/) { return 1000.0 * (0.8 + 0.4 * x / (Night::kWidth - 1)); }

// The flat's signal over its mean: what Calibrate divides by.
double normalisedFlat(int x, int y) {
    // flatSignal ignores y, so the mean of row 0 is the mean of the whole flat: 1000 for the
    // straight line from 800 to 1200, which makes the factor 0.8 at x = 0 and 1.2 at x = 15.
    double sum = 0.0;
    for (int fx = 0; fx < Night::kWidth; ++fx)
        sum += flatSignal(fx, 0);
    return flatSignal(x, y) / (sum / Night::kWidth);
}

const std::vector<testfits::Card> kFrameCards = {{"EXPTIME", "300"}, {"CCD-TEMP", "-20"}};

// cfitsio's writer takes its extended file-name syntax, so a frame is written under a plain
// name and then moved to its own, which may hold any character.
void writeFrame(const TestProgram &test, const QString &path, const engine::Image &image,
                const std::vector<testfits::Card> &cards) {
    const QString plain = test.path(QStringLiteral("frame being written.fit"));
    testfits::writeFits(plain.toStdString(), image, -32, cards);
    // QFile::rename fails when the target exists, so any earlier frame of that name is removed
    // first.
    QFile::remove(path);
    // A failed ASSERT here returns only from this helper, and the caller goes on.
    ASSERT_TRUE(QFile::rename(plain, path)) << path.toStdString();
}

} // namespace

void writeStarLightsWithOneUnalignable(const QString &folder) {
    const int side = 256;
    // Every star frame renders the same star list, so the frames differ only by their offsets and
    // their noise seeds.
    const auto stars = starfield::randomStars(100, side, side, 40, 12);
    const auto write = [&](const char *name, const engine::Image &image) {
        testfits::writeFits((folder + QLatin1String(name)).toStdString(), image, -32, {{"EXPTIME", "60"}});
    };
    write("M42_001.fit", starfield::render(side, side, stars, {}, {.seed = 1}));
    write("M42_002.fit", starfield::render(side, side, stars, engine::AffineTransform::translation(3.5, -2.25), {.seed = 2}));
    write("M42_003.fit", starfield::noiseFrame(side, side, 500, 23, 3));
    write("M42_004.fit", starfield::render(side, side, stars, engine::AffineTransform::translation(-3, 2), {.seed = 4}));
}

// The hook runs after the call is stored, so a hook that inspects calls finds the current call as
// the last entry.
void CallLog::record(const std::string &call) {
    calls.push_back(call);
    if (afterCall)
        afterCall(call);
}

std::vector<std::string> CallLog::callsOf(const std::string &what) const {
    std::vector<std::string> found;
    for (const std::string &call : calls)
        if (call.rfind(what, 0) == 0)
            found.push_back(call);
    return found;
}

RecordingDocument::RecordingDocument(std::weak_ptr<engine::Application> application, std::shared_ptr<CallLog> log)
    : engine::Document(std::move(application)), log_(std::move(log)) {}

// The call is logged after the base call, so an OpenFile that throws records nothing.
void RecordingDocument::OpenFile(const std::string &path) {
    engine::Document::OpenFile(path);
    log_->record("OpenFile " + fileNameOf(path));
}

void RecordingDocument::Calibrate() {
    // The call is logged before the base call, so a Calibrate that throws is still in the log,
    // under the name of the document it ran on.
    log_->record("Calibrate " + DisplayName());
    engine::Document::Calibrate();
}

void RecordingDocument::SaveFile(const std::string &path, int format, bool stretch, int sizeFormat) {
    log_->record("SaveFile " + path);
    engine::Document::SaveFile(path, format, stretch, sizeFormat);
}

void RecordingDocument::CombineImages(int alignType, bool normalize, int combineType, bool reserved) {
    log_->record("CombineImages " + std::to_string(alignType) + " " + std::to_string(combineType));
    engine::Document::CombineImages(alignType, normalize, combineType, reserved);
}

void RecordingDocument::CombineFiles(const std::string &pattern, int alignType, bool normalize, int combineType,
                                     bool reserved) {
    log_->record("CombineFiles " + pattern + " " + std::to_string(alignType) + " " + std::to_string(combineType));
    engine::Document::CombineFiles(pattern, alignType, normalize, combineType, reserved);
}

// Members are initialised in declaration order, and test comes before the folders, so makeFolder
// can already use test.dir.
Night::Night(int lightCount, const NightFolders &folders)
    : inputFolder(makeFolder(test, folders.input)), outputFolder(makeFolder(test, folders.output)),
      combineFolder(makeFolder(test, folders.combine)), calibrationFolder(makeFolder(test, folders.calibration)) {
    // This runs before writeGroup and pointFolders, which both fill in the program's windows.
    test.prepareWithoutStartup();
    writeGroup();
    for (int i = 0; i < lightCount; ++i)
        writeLight(QStringLiteral("M42_%1.fit").arg(i + 1, 3, 10, QLatin1Char('0')), i);
    pointFolders();
}

bool Night::start() {
    // When start-up fails, the group and folders stay as start-up left them.
    if (!startProgram(program()))
        return false;
    writeGroup();
    pointFolders();
    return true;
}

void Night::writeGroup() {
    GroupEditorWindow &group = *program().frmDetails;
    const auto writeFrames = [&](QListWidget &list, const QString &kind, int count, auto pixel) {
        // The list is cleared because start() writes the group a second time; the frame files
        // themselves are overwritten by writeFrame.
        list.clear();
        // The image type as cameras write it, so that masters built from the frames are stamped.
        std::vector<testfits::Card> cards = kFrameCards;
        // The type is written as a quoted FITS string in upper case, for example 'BIAS'.
        cards.emplace_back("IMAGETYP", "'" + kind.toUpper().toStdString() + "'");
        for (int j = 0; j < count; ++j) {
            const QString path = calibrationFolder + kind + QString::number(j) + QStringLiteral(".fit");
            writeFrame(test, path, testfits::makeImage(kWidth, kHeight, [&](int x, int y) { return pixel(j, x, y); }),
                       cards);
            list.addItem(path);
        }
    };
    // Bias frames j = 0, 1, 2 are offset by -2, 0 and +2, so both their median and their mean
    // equal bias(x, y); the darks work the same way around bias + darkCurrent, and both flats are
    // identical.
    writeFrames(*group.List1, QStringLiteral("bias"), 3, [](int j, int x, int y) { return bias(x, y) - 2.0 + 2.0 * j; });
    writeFrames(*group.List2, QStringLiteral("dark"), 3,
                [](int j, int x, int y) { return bias(x, y) + darkCurrent(x, y) - 2.0 + 2.0 * j; });
    writeFrames(*group.List3, QStringLiteral("flat"), 2,
                [](int, int x, int y) { return bias(x, y) + flatSignal(x, y); });
    // The manual dark scale is the kDarkScale that rawLight multiplies the dark current by, and it
    // is written in the program's number format.
    setOption(*group.optScale_Manual, true);
    group.txtScale_manual->setText(numbers::toText(kDarkScale));
    group.chkMedian->setChecked(true);
    group.chkScale_flats->setChecked(false);
}

void Night::pointFolders() {
    MainWindow &window = *program().frmControl;
    // Every file in the input folder is selected, so a run processes every light written so far.
    window.File2->setPath(inputFolder);
    window.File2->selectAll();
    window.Text2->setText(inputFolder);
    window.Text1->setText(outputFolder);
    window.txtCombineFolder->setText(combineFolder);
    // The combine folder is set both in the text field and in the program state.
    program().state.combineOutputFolder = combineFolder;
}

std::shared_ptr<CallLog> Night::recordDocuments() {
    auto log = std::make_shared<CallLog>();
    // Every document made by the factory joins this one application's Documents, and from now on
    // each "MaxIm.Document" the program creates is a RecordingDocument.
    const auto application = test.registry.create<engine::Application>("MaxIm.Application");
    test.registry.registerClass("MaxIm.Document", [application, log] {
        auto document = std::make_shared<RecordingDocument>(application, log);
        application->Documents().add(document);
        return document;
    });
    return log;
}

void Night::writeLight(const QString &name, int index, const std::vector<testfits::Card> &cards, int width,
                       int height) {
    writeLight(name, [index](int x, int y) { return signal(index, x, y); }, cards, width, height);
}

void Night::writeLight(const QString &name, const std::function<double(int x, int y)> &signalAt,
                       const std::vector<testfits::Card> &cards, int width, int height) {
    // Cards that are passed in replace kFrameCards entirely; IMAGETYP LIGHT is always appended.
    std::vector<testfits::Card> allCards = cards.empty() ? kFrameCards : cards;
    allCards.emplace_back("IMAGETYP", "'LIGHT   '");
    // A light of another size repeats the pattern; it is only ever calibrated to fail.
    const auto raw = [&](int x, int y) {
        // The coordinates wrap at 16 by 12, so a larger frame repeats the same pattern.
        return rawLight(signalAt(x % kWidth, y % kHeight), x % kWidth, y % kHeight);
    };
    writeFrame(test, inputFolder + name, testfits::makeImage(width, height, raw), allCards);
    // lightNames keeps the order of writing, which the tests use to pair outputs with their index.
    lightNames.append(name);
}

void Night::refreshInput() {
    // The file list does not show files written after its last listing until it is refreshed.
    program().frmControl->File2->refresh();
    program().frmControl->File2->selectAll();
}

void Night::process() {
    processClicked(program());
    // processClicked only starts the timer; a failed ASSERT returns before startRun, so no run
    // happens.
    ASSERT_TRUE(program().frmControl->Timer1->isActive()) << "Process did not start the timer";
    startRun(program());
}

double Night::signal(int index, int x, int y) {
    // For example, index 2 at (3, 5) gives 500 + 20 + (8 % 7) = 521.
    return 500.0 + 10.0 * index + (x + y) % 7;
}

double Night::rawLight(double signal, int x, int y) {
    // Calibration removes bias and half the dark and divides by the normalised flat; at (0, 0) a
    // signal of 500 becomes 102 + 25 + 500 * 0.8 = 527.
    return bias(x, y) + kDarkScale * darkCurrent(x, y) + signal * normalisedFlat(x, y);
}

double Night::calibrationError(const QString &outputFile, int index) const {
    int width = 0, height = 0;
    const std::vector<double> pixels = testfits::readPixelsWithCfitsio(outputFile.toStdString(), &width, &height);
    // A wrong size yields infinity, so any tolerance check fails.
    if (width != kWidth || height != kHeight)
        return std::numeric_limits<double>::infinity();
    double worst = 0.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            worst = std::max(worst, std::abs(pixels[static_cast<std::size_t>(y) * kWidth + x] - signal(index, x, y)));
    return worst;
}

QStringList Night::outputFiles() const {
    // Only files are listed, sorted by name, so the result can be compared in order with expected
    // lists.
    return QDir(outputFolder).entryList(QDir::Files, QDir::Name);
}
