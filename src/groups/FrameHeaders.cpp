#include "groups/FrameHeaders.h"

#include "engine/automation/Document.h"
#include "engine/automation/ObjectRegistry.h"
#include "engine/core/ErrorNumbers.h"
#include "forms/GroupEditorWindow.h"
#include "groups/FrameColour.h"
#include "state/EngineCall.h"
#include "state/EnginePath.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"
#include "viewer/FitsHeaderView.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <cmath>

namespace {

const QString kBlankLine = kCrLf + kCrLf;

QString valueText(const engine::FitsValue &value) {
    if (const double *number = std::get_if<double>(&value))
        return numbers::toText(*number);
    return QString::fromStdString(engine::toText(value));
}

// Empty text and no value at all both mean "not seen".
bool isBlank(const engine::FitsValue &value) {
    return engine::isEmpty(value) || value == engine::FitsValue(std::string());
}

// The value of a card's value field: the part before the first "/", as a number when it
// reads as one, else the quoted text (or the bare text) without surrounding spaces.
engine::FitsValue cardValue(const QString &card) {
    QString field = card.mid(9, 72);
    if (const qsizetype slash = field.indexOf(QLatin1Char('/')); slash >= 0)
        field.truncate(slash);
    if (const auto number = numbers::toNumber(field))
        return *number;
    if (const qsizetype quote = field.indexOf(QLatin1Char('\'')); quote >= 0) {
        field = field.mid(quote + 1);
        if (const qsizetype close = field.indexOf(QLatin1Char('\'')); close >= 0)
            field.truncate(close);
    }
    return field.trimmed().toStdString();
}

bool sameValue(const engine::FitsValue &reference, const engine::FitsValue &value) {
    const double *a = std::get_if<double>(&reference);
    const double *b = std::get_if<double>(&value);
    if (a && b)
        return *a == *b;
    return valueText(reference) == valueText(value);
}

// Frames within half a degree of the reference pass; the bounds are inclusive (the small
// allowance keeps -20.3 against -19.8 inside despite binary rounding).
bool temperatureMatches(const engine::FitsValue &reference, const engine::FitsValue &value) {
    const double *a = std::get_if<double>(&reference);
    const double *b = std::get_if<double>(&value);
    if (!a || !b)
        return sameValue(reference, value);
    constexpr double kBand = 0.5 + 1e-9;
    return *b >= *a - kBand && *b <= *a + kBand;
}

struct HeaderCheck {
    const char *fragment;
    engine::FitsValue ProgramState::*reference;
    const char *message;
};

const HeaderCheck kHeaderChecks[] = {
    {"EXPTIME", &ProgramState::refExptime, "Exposure time does not match. Expected: "},
    {"CCD-TEMP", &ProgramState::refCcdTemp, "Temperature setting does not match. Expected: "},
    {"XBIN", &ProgramState::refXbin, "X bin mode does not match. Expected: "},
    {"YBIN", &ProgramState::refYbin, "Y bin mode does not match. Expected: "},
    {"FILTER", &ProgramState::frameFilter, "Filter does not match. Expected: "},
    {"IMAGETYP", &ProgramState::frameImageType, "YImage type does not match. Expected: "},
    {"NAXIS1", &ProgramState::refNaxis1, "Image dimension 1 does not match. Expected: "},
    {"NAXIS2", &ProgramState::refNaxis2, "Image dimension 2 does not match. Expected: "},
};

bool anyReferenceBlank(const ProgramState &state) {
    return std::any_of(std::begin(kHeaderChecks), std::end(kHeaderChecks),
                       [&](const HeaderCheck &check) { return isBlank(state.*check.reference); });
}

const QString kIncompleteHeader = QStringLiteral(
    "has an incomplete FITS header, or it uses keywords that are not supported in MaxIm DL.");

// A keyword's value, or the value of its alternative when the first is blank.
engine::FitsValue keyOrAlternative(const engine::Document &document, const char *keyword, const char *alternative) {
    engine::FitsValue value = document.GetFITSKey(keyword);
    return isBlank(value) ? document.GetFITSKey(alternative) : value;
}

// The image type for a CCDSoft frame-type code: 1 LIGHT, 2 BIAS, 3 DARK, 4 FLAT; any other
// value stays as read.
engine::FitsValue imageTypeOfCcdsoftCode(const engine::FitsValue &code) {
    static const char *const kWords[] = {"LIGHT", "BIAS", "DARK", "FLAT"};
    const QString trimmed = valueText(code).trimmed();
    for (int index = 0; index < 4; ++index) {
        if (trimmed == QString::number(index + 1))
            return std::string(kWords[index]);
    }
    return code;
}

double numberOrTypeMismatch(const engine::FitsValue &value, const QString &what, const QString &path) {
    if (const double *number = std::get_if<double>(&value))
        return *number;
    if (const auto number = numbers::toNumber(valueText(value)))
        return *number;
    throw engine::standardError(engine::err::TypeMismatch, (what + QStringLiteral(" of ") + path).toStdString());
}

// A new group takes its bin mode and temperature from its first frame.
void fillBinAndTemperature(GroupEditorWindow &editor, const QString &path, const engine::FitsValue &xbin,
                           const engine::FitsValue &temperature) {
    const QString bin = valueText(xbin);
    const QString binMode = bin + QLatin1Char('x') + bin;
    const int entry = editor.Combo1->findText(binMode, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0)
        editor.Combo1->setCurrentIndex(entry);
    else
        editor.Combo1->setEditText(binMode);
    // Rounded half to even (the default rounding mode); + 0.0 turns -0 into 0.
    const double degrees =
        std::nearbyint(numberOrTypeMismatch(temperature, QStringLiteral("CCD-TEMP"), path) * 10.0) / 10.0 + 0.0;
    editor.Text1->setText(numbers::toText(degrees));
}

// A new group's exposure is that of its darks, which the group's name and the matching of
// lights to groups stand for: taken from the first dark added, from the first flat while the
// group has no dark, never from a bias (always 0 s). A frame of unknown kind fills it only as
// the group's first frame. A flat's exposure gives way to the first dark's.
void fillExposure(Program &program, const QString &kind, bool firstFrame, const QString &path,
                  const engine::FitsValue &exposure) {
    GroupEditorWindow &editor = *program.frmDetails;
    ProgramState &state = program.state;
    // After the first frame, only a new group's empty exposure is filled.
    const bool empty = editor.Text2->text().isEmpty() && (firstFrame || state.editorHoldsNewGroup);
    const bool takenFromFlat = state.editorHoldsNewGroup && !state.exposureFromFlat.isEmpty() &&
                               editor.Text2->text() == state.exposureFromFlat;
    bool fill = false;
    if (kind == QLatin1String("DARK"))
        fill = empty || takenFromFlat;
    else if (kind == QLatin1String("FLAT"))
        fill = empty && editor.List2->count() == 0;
    else if (kind != QLatin1String("BIAS"))
        fill = empty && firstFrame;
    if (!fill)
        return;
    const double seconds = std::nearbyint(numberOrTypeMismatch(exposure, QStringLiteral("EXPTIME"), path)) + 0.0;
    editor.Text2->setText(numbers::toText(seconds));
    state.exposureFromFlat = kind == QLatin1String("FLAT") ? editor.Text2->text() : QString();
}

} // namespace

void checkFrameHeaders(Program &program, const QString &path, int position) {
    if (!QFileInfo(path).isFile())
        return;
    ProgramState &state = program.state;
    if (position == 2) {
        for (const HeaderCheck &check : kHeaderChecks)
            state.*check.reference = std::string();
    }
    QString warnings;
    bool mismatch = false;
    for (const QString &card : readHeaderCards(path)) {
        const QString keyword = card.left(8);
        const engine::FitsValue value = cardValue(card);
        for (const HeaderCheck &check : kHeaderChecks) {
            if (!keyword.contains(QLatin1String(check.fragment)))
                continue;
            engine::FitsValue &reference = state.*check.reference;
            if (position <= 2) {
                reference = value;
                continue;
            }
            const bool matches = check.reference == &ProgramState::refCcdTemp ? temperatureMatches(reference, value)
                                                                              : sameValue(reference, value);
            if (!matches) {
                warnings += QLatin1String(check.message) + valueText(reference) + QStringLiteral("; actual: ") +
                            valueText(value) + kBlankLine;
                mismatch = true;
            }
        }
    }

    const QString quotedPath = QLatin1Char('\'') + path + QLatin1Char('\'');
    if (position == 2 && anyReferenceBlank(state)) {
        program.dialogs.inform(QStringLiteral("The first image loaded") + kBlankLine + quotedPath + kBlankLine +
                               kIncompleteHeader + kCrLf +
                               QStringLiteral("Error checking of this set of files may not be meaningful.") + kBlankLine);
    } else if (anyReferenceBlank(state)) {
        program.dialogs.inform(QStringLiteral("The image") + kBlankLine + quotedPath + kBlankLine + kIncompleteHeader +
                               kCrLf + QStringLiteral("Error checking may not be meaningful for this iamge.") +
                               kBlankLine + warnings);
    } else if (mismatch) {
        program.dialogs.inform(QStringLiteral("Warnings for file ") + path + QStringLiteral(":") + kBlankLine + warnings);
    }
}

void readFrameAttributes(Program &program, const QString &path, std::optional<FrameKind> addedAs) {
    ProgramState &state = program.state;
    engine::FitsValue exposure, temperature, xbin;
    {
        const auto document = program.engine.create<engine::Document>("MaxIm.Document");
        const std::string file = enginePath(path);
        engineCall(program, [&] { document->OpenFile(file); });
        state.frameImageType = document->GetFITSKey("IMAGETYP");
        if (isBlank(state.frameImageType))
            state.frameImageType = imageTypeOfCcdsoftCode(document->GetFITSKey("CCDSFPT"));
        if (isBlank(state.frameImageType)) {
            program.dialogs.inform(QStringLiteral("Image type (IMAGETYP/CCDSFPT keywords) not found for ") + kCrLf +
                                   path +
                                   QStringLiteral(". This file may not be usable as a calibration frame until") +
                                   kCrLf +
                                   QStringLiteral("you add an IMAGETYP keyword and value to the image header."));
        }
        exposure = keyOrAlternative(*document, "EXPTIME", "EXPOSURE");
        temperature = keyOrAlternative(*document, "CCD-TEMP", "TEMPERAT");
        xbin = keyOrAlternative(*document, "XBINNING", "CCDXBIN");
        state.frameFilter = document->GetFITSKey("FILTER");
    } // the document is released here

    // Light frames in a calibration group are taken as flat fields.
    if (state.frameImageType == engine::FitsValue(std::string("LIGHT")))
        state.frameImageType = std::string("FLAT");
    const QString imageType = valueText(state.frameImageType).trimmed();
    if (imageType == QLatin1String("DARK")) {
        state.darkTemp = temperature;
        state.darkBin = xbin;
    } else if (imageType == QLatin1String("BIAS")) {
        state.biasTemp = temperature;
        state.biasBin = xbin;
    } else if (imageType == QLatin1String("FLAT")) {
        state.flatTemp = temperature;
        state.flatBin = xbin;
        state.flatFilter = state.frameFilter;
    }

    GroupEditorWindow &editor = *program.frmDetails;
    const bool firstFrame = editor.Text1->text().isEmpty() && editor.Text2->text().isEmpty();
    if (firstFrame)
        fillBinAndTemperature(editor, path, xbin, temperature);
    // The list a frame is added to says its kind even when its header words it otherwise
    // ("Dark Frame").
    fillExposure(program, addedAs ? kindLabel(*addedAs) : imageType, firstFrame, path, exposure);
}

void addFrames(Program &program, const QStringList &chosen, FrameKind kind) {
    if (chosen.isEmpty())
        return;
    QString folder = QDir::toNativeSeparators(QFileInfo(chosen.first()).absolutePath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    lastFolder(program.state, kind) = folder;
    program.state.lastAddFolder = folder;
    const QStringList paths = framesOfGroupColour(program, chosen);
    if (paths.isEmpty())
        return;

    QListWidget &list = frameList(*program.frmDetails, kind);
    const qsizetype last = paths.size() - 1;
    // Several frames: each but the last is checked against the first before it is listed.
    for (qsizetype index = 0; index < last; ++index) {
        checkFrameHeaders(program, paths[index], int(index) + 2);
        list.addItem(paths[index]);
    }
    list.addItem(paths[last]);
    readFrameAttributes(program, paths[last], kind);
    checkFrameHeaders(program, paths[last], last == 0 ? 1 : int(last) + 2);
}
