/*
 * Runs the processing window's chosen steps on one open engine document in a fixed order, through
 * a ProcessingApplier built for that one call. run walks a table of member-function steps. Each
 * step reads its controls at that moment, returns early when not chosen, sets the program's
 * current step text, appends to the status log, yields to events and then calls the engine through
 * engineCall. mosaicMedian and kernelFilter share medianOnMosaic_, so the kernel median runs once
 * per image. Any exception leaving run is caught in applyProcessingOptions and becomes a status
 * log entry and an error dialog quoting the current step.
 */
#include "processing/ProcessingApplier.h"

#include "engine/automation/Document.h"
#include "forms/BloomRemovalWindow.h"
#include "forms/ProcessingWindow.h"
#include "processing/BloomRemovalRuns.h"
#include "processing/DebayerStep.h"
#include "processing/EntryNumber.h"
#include "state/CurrentError.h"
#include "state/EngineCall.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/StatusLog.h"
#include "toolkit/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <array>
#include <initializer_list>

namespace {

QString truthText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString numberText(double value) {
    return numbers::toText(value);
}

// The code of the selected option of a set. The windows allow a set with nothing selected
// (a stored state); the last option then counts as selected, as the kernel size's
// "else 7 x 7" does.
int selectedCode(std::initializer_list<std::pair<const QRadioButton *, int>> options) {
    // Walks the options in order, keeping each code it passes, and stops at the first checked one.
    // With none checked the last code is returned: for the kernel sizes 3, 5 and 7 that gives 7.
    // An empty list gives 0.
    int code = 0;
    for (const auto &[option, optionCode] : options) {
        code = optionCode;
        if (option->isChecked())
            break;
    }
    return code;
}

// Whether begin yields to events before the engine call; the bloom steps pass Never because their
// runs yield themselves.
enum class Yield { Once, Never };

// Holds references to the program, the document and the two windows for one run, owns none of
// them, and must not outlive them.
class ProcessingApplier {
public:
    ProcessingApplier(Program &program, engine::Document &document)
        : program_(program), document_(document), window_(*program.frmProcess), bloom_(*program.frmBloomRemoval) {}

    void run() {
        // Runs once before any step and before any cancel test.
        markChosenPattern(program_, document_);
        using Step = void (ProcessingApplier::*)();
        // The repairs that compare a pixel with its neighbours of its own colour run on a raw
        // mosaic; debayering follows them, before every other step.
        static constexpr std::array<Step, 17> kSteps = {
            &ProcessingApplier::badPixels,     &ProcessingApplier::deadPixels, &ProcessingApplier::hotPixels,
            &ProcessingApplier::mosaicMedian,  &ProcessingApplier::debayer,
            &ProcessingApplier::starizona,     &ProcessingApplier::quillon,    &ProcessingApplier::flatten,
            &ProcessingApplier::gradient,      &ProcessingApplier::flip,       &ProcessingApplier::mirror,
            &ProcessingApplier::ddp,           &ProcessingApplier::fftFilter,  &ProcessingApplier::kernelFilter,
            &ProcessingApplier::unsharpMask,   &ProcessingApplier::resize,     &ProcessingApplier::doubleSize};
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            // The first step runs even when cancel is already set, because the flag is tested only
            // between steps. An engine call in progress is never cut short here.
            if (i > 0 && program_.state.cancelRequested)
                return;
            (this->*kSteps[i])();
        }
    }

private:
    // The image's name, read afresh for each step.
    QString name() const { return QString::fromStdString(document_.DisplayName()); }

    // currentStep is what reportProcessingError quotes, so each step sets it before its engine
    // call.
    void setStep(const QString &text) { program_.state.currentStep = text; }
    void append(const QString &piece) { statuslog::append(program_, piece); }

    // What every step does before its engine call.
    void begin(const QString &stepText, const QString &piece, Yield yield = Yield::Once) {
        setStep(stepText);
        append(piece);
        if (yield == Yield::Once)
            yieldToEvents();
    }

    void badPixels() {
        const QString map = window_.Combo1->currentText();
        // Set even when no map is applied: after a run with nothing enabled the step names
        // the map "None".
        setStep(QStringLiteral("Removing bad pixels for image ") + name() + QStringLiteral(" using map ") + map);
        // A map named "None" stops the step after the step text is set: nothing is logged and no
        // yield happens.
        if (map == QLatin1String("None"))
            return;
        append(QStringLiteral(" fixed pixels..."));
        yieldToEvents();
        const std::string mapName = map.toStdString();
        engineCall(program_, [&] { document_.RemoveBadPixels(mapName, 1); });
        append(QStringLiteral(" done..."));
        yieldToEvents();
    }

    // A threshold that is no number skips the call with a message; the applier goes on.
    void pixelRepair(const QCheckBox &box, const QLineEdit &threshold, int type, const QString &stepText,
                     const QString &piece, const QString &refusal) {
        if (!box.isChecked())
            return;
        // readEntry keeps the typed text beside its parsed value, so the step text shows what was
        // typed even when it is no number.
        const EntryNumber entry = readEntry(threshold);
        begin(stepText + name() + QStringLiteral(", Threshold ") + entry.text, piece);
        if (!entry.value) {
            // By now begin has already set the step text and logged the piece, so the log shows
            // the attempt although no engine call follows.
            program_.dialogs.inform(refusal);
            return;
        }
        // deadPixels passes type 4 and hotPixels 5, the same codes that kernelFilter treats as
        // taking no size.
        engineCall(program_, [&] { document_.KernelFilter(type, *entry.value); });
    }

    void deadPixels() {
        pixelRepair(*window_.chkKernel_Dead, *window_.txtKernel_thresholdDead, 4,
                    QStringLiteral("Kernel Filter Remove Dead Pixels for image "), QStringLiteral(" DeadPix..."),
                    QStringLiteral("Unable to remove cold pixels - non-numeric or invalid value found."));
    }

    void hotPixels() {
        pixelRepair(*window_.chkKernel_Hot, *window_.txtKernel_thresholdHot, 5,
                    QStringLiteral("Kernel Filter Remove Hot Pixels for image "), QStringLiteral(" HotPix..."),
                    QStringLiteral("Unable to remove hot pixels - non-numeric or invalid value found."));
    }

    // The kernel median of a light about to be debayered runs on its mosaic, in place of
    // its turn among the sharpening methods.
    void mosaicMedian() {
        // Runs only for the kernel method with median selected on a light that is to be debayered.
        if (!window_.optSharp_Kernel->isChecked() || !window_.optKernel_median->isChecked() ||
            !lightToBeDebayered(program_, document_))
            return;
        kernelFilter();
        // Set only after the call, because kernelFilter returns at once when the flag is already
        // set. Its later turn among the sharpening steps then does nothing.
        medianOnMosaic_ = true;
    }

    void debayer() { debayerLight(program_, document_); }

    // The bloom runs yield inside themselves, not before.
    void starizona() {
        if (!window_.chkRemoveBlooming->isChecked() || !bloom_.optStarizona->isChecked())
            return;
        begin(QStringLiteral("Starizona bloom removal ") + name(), QStringLiteral(" Starizona bloom removal..."),
              Yield::Never);
        runStarizonaPasses(program_, document_);
    }

    void quillon() {
        if (!window_.chkRemoveBlooming->isChecked() || !bloom_.optBuiltIn->isChecked())
            return;
        begin(QStringLiteral("Quillon bloom removal ") + name(), QStringLiteral(" Quillon..."), Yield::Never);
        runQuillonPlugin(program_, document_);
    }

    void flatten() {
        if (!window_.optBG_Flatten->isChecked())
            return;
        begin(QStringLiteral("Flatten background of image ") + name(), QStringLiteral(" flatten BG..."));
        engineCall(program_, [&] { document_.FlattenBackground(); });
    }

    void gradient() {
        if (!window_.optBG_Gradient->isChecked())
            return;
        begin(QStringLiteral("Remove gradient in image ") + name(), QStringLiteral(" gradient..."));
        engineCall(program_, [&] { document_.RemoveGradient(); });
    }

    void flip() {
        if (!window_.chkMisc_Flip->isChecked())
            return;
        begin(QStringLiteral("Flip image ") + name(), QStringLiteral(" flip..."));
        engineCall(program_, [&] { document_.Flip(); });
    }

    void mirror() {
        if (!window_.chkMisc_Mirror->isChecked())
            return;
        begin(QStringLiteral("Mirror image ") + name(), QStringLiteral(" mirror..."));
        engineCall(program_, [&] { document_.Mirror(); });
    }

    void ddp() {
        if (!window_.optSharp_DDP->isChecked())
            return;
        // With no filter option checked, the last code (2) is used.
        const int filter = selectedCode({{window_.optDDP_FFT, 0}, {window_.optDDP_Low, 1}, {window_.optDDP_LowMore, 2}});
        // "auto" and an empty entry are no numbers: the engine finds those values itself and
        // the value passed beside the flag is 0.
        const std::optional<double> background = readEntry(*window_.txtDDP_BG).value;
        const std::optional<double> midLevel = readEntry(*window_.txtDDP_Midlevel).value;
        // An empty or non-numeric cutoff falls back to 5, the default Done puts back.
        const double cutoff = readEntry(*window_.txtDDP_Cutoff).value.value_or(5.0);
        const QString separator = QStringLiteral(", ");
        // The step text lists the engine arguments in call order: filter, the two auto flags as
        // True/False, the two values (0 when auto), then the cutoff.
        begin(QStringLiteral("Apply DDP to image ") + name() + separator + QString::number(filter) + separator +
                  truthText(!background) + separator + truthText(!midLevel) + separator +
                  numberText(background.value_or(0.0)) + separator + numberText(midLevel.value_or(0.0)) + separator +
                  numberText(cutoff),
              QStringLiteral(" DDPed..."));
        engineCall(program_, [&] {
            document_.DDP(filter, !background, !midLevel, background.value_or(0.0), midLevel.value_or(0.0), cutoff);
        });
    }

    // Cutoff and weight go to the engine as the texts typed.
    void fftFilter() {
        const QString cutoff = window_.txtFFT_Cutoff->text();
        const QString weight = window_.txtFFT_Weight->text();
        // Returns without a message when either text is no number, unlike the pixel repairs, which
        // show one.
        if (!window_.optSharp_FFT->isChecked() || !numbers::isNumeric(cutoff) || !numbers::isNumeric(weight))
            return;
        // Code 0 when high pass is selected, 1 for any other choice.
        const int type = window_.optFFT_High->isChecked() ? 0 : 1;
        begin(QStringLiteral("FFT Filter of image ") + name() + QStringLiteral(", ") + QString::number(type) +
                  QStringLiteral(", ") + cutoff + QStringLiteral(", ") + weight,
              QStringLiteral(" FFT..."));
        const std::string cutoffText = cutoff.toStdString(), weightText = weight.toStdString();
        engineCall(program_, [&] { document_.FFTFilter(type, cutoffText, weightText); });
    }

    void kernelFilter() {
        // Skipped when mosaicMedian has already run the median on this image's mosaic.
        if (!window_.optSharp_Kernel->isChecked() || medianOnMosaic_)
            return;
        // Codes 4 and 5 are absent from this list because they belong to the pixel repairs.
        const int type = selectedCode({{window_.optKernel_High, 0},
                                       {window_.optKernel_HighMore, 1},
                                       {window_.optKernel_Low, 2},
                                       {window_.optKernel_LowMore, 3},
                                       {window_.optKernel_avg, 6},
                                       {window_.optKernel_median, 7},
                                       {window_.optKernel_dilate, 8},
                                       {window_.optKernel_erode, 9}});
        // This step's piece comes before its step text.
        append(QStringLiteral(" Kernel..."));
        QString stepText = QStringLiteral("Kernel Filter of image ") + name() + QStringLiteral(", ") + QString::number(type);
        std::optional<double> size;
        // Types 4 and 5 are the pixel repairs; the neighbourhood filters take a size.
        if (type > 5) {
            // With no size option checked the size is 7.
            size = selectedCode({{window_.optKernel_3, 3}, {window_.optKernel_5, 5}, {window_.optKernel_7, 7}});
            stepText += QStringLiteral(", ") + numberText(*size);
        }
        setStep(stepText);
        yieldToEvents();
        // For types 5 and below, size stays empty and is passed as such.
        engineCall(program_, [&] { document_.KernelFilter(type, size); });
    }

    void unsharpMask() {
        if (!window_.optSharp_Mask->isChecked())
            return;
        const int filter =
            selectedCode({{window_.optMask_FFT, 0}, {window_.optMask_Low, 1}, {window_.optMask_LowMore, 2}});
        // Both entries are read before begin so the step text shows them as typed via shown().
        // required() comes only after begin, so if it fails the error report already names this
        // step.
        const EntryNumber weight = readEntry(*window_.txtMask_Weight);
        const bool geometric = window_.chkMask_Geometric->isChecked();
        const EntryNumber cutoff = readEntry(*window_.txtMask_Cutoff);
        const QString separator = QStringLiteral(", ");
        begin(QStringLiteral("Unsharp mask of image ") + name() + separator + QString::number(filter) + separator +
                  weight.shown() + separator + truthText(geometric) + separator + cutoff.shown(),
              QStringLiteral(" unsharp mask..."));
        const double weightPercent = weight.required(), cutoffPercent = cutoff.required();
        engineCall(program_, [&] { document_.UnsharpMask(filter, weightPercent, geometric, cutoffPercent); });
    }

    // Sizes that are no numbers skip the step without a message.
    void resize() {
        // Runs only with the resize box ticked and the explicit-size option, not the double
        // option, selected.
        if (!window_.chkMisc_Resize->isChecked() || !window_.optMisc_Resize->isChecked())
            return;
        const std::optional<double> width = readEntry(*window_.txtMisc_Width).value;
        const std::optional<double> height = readEntry(*window_.txtMisc_Height).value;
        // Skipped silently, without a step text or log piece.
        if (!width || !height)
            return;
        begin(QStringLiteral("Resize image ") + name() + QStringLiteral(", ") + numberText(*width) +
                  QStringLiteral(", ") + numberText(*height),
              QStringLiteral(" resize..."));
        engineCall(program_, [&] { document_.Resize(*width, *height); });
    }

    void doubleSize() {
        if (!window_.chkMisc_Resize->isChecked() || !window_.optMisc_Double->isChecked())
            return;
        begin(QStringLiteral("DoubleSize image ") + name(), QStringLiteral(" double..."));
        engineCall(program_, [&] { document_.DoubleSize(); });
    }

    Program &program_;
    engine::Document &document_;
    const ProcessingWindow &window_;
    const BloomRemovalWindow &bloom_;
    // True once mosaicMedian has run the kernel filter, which makes kernelFilter a no-op for the
    // rest of this run.
    bool medianOnMosaic_ = false;
};

// Builds "Error #n: description." once. It goes into the log after the fixed message, and into the
// dialog followed by the step that was running.
void reportProcessingError(Program &program, const ReportedError &error) {
    const QString numberAndDescription =
        QStringLiteral("Error #") + QString::number(error.number) + QStringLiteral(": ") + error.description +
        QLatin1Char('.');
    statuslog::append(program, QStringLiteral("Err3 has occured while applying processing options.") +
                                   numberAndDescription);
    program.dialogs.reportError(numberAndDescription + kCrLf + kCrLf + QStringLiteral("Processing step: ") + kCrLf +
                                program.state.currentStep);
}

} // namespace

void applyProcessingOptions(Program &program, engine::Document &document) {
    try {
        // A new applier per call, so medianOnMosaic_ starts false for each image.
        ProcessingApplier(program, document).run();
    } catch (...) {
        // The image stays as the failing step left it; the caller goes on with it.
        reportProcessingError(program, currentError());
    }
}
