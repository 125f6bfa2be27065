/*
 * Decides whether a one-plane light is to be debayered, and runs the engine's debayer with the
 * processing window's chosen pattern and method. The pattern comes from the document's header when
 * the list's first entry is selected, and otherwise from the selected list text. markChosenPattern
 * copies a chosen pattern into the header, so that steps reading the header see it. debayerLight
 * repeats lightToBeDebayered's test itself and returns false when the test fails.
 */
#include "processing/DebayerStep.h"

#include "engine/automation/Document.h"
#include "engine/core/ErrorNumbers.h"
#include "engine/processing/Debayer.h"
#include "forms/ProcessingWindow.h"
#include "state/EngineCall.h"
#include "state/Program.h"
#include "state/StatusLog.h"

#include <QCheckBox>
#include <QComboBox>

#include <optional>

namespace {

// The first entry of the pattern list is "From header"; the others name a pattern.
bool patternFromHeader(const ProcessingWindow &window) {
    return window.cboBayerPattern->currentIndex() == 0;
}

std::optional<engine::BayerPattern> patternOf(const ProcessingWindow &window, const engine::Document &document) {
    if (patternFromHeader(window))
        return document.bayerPattern();
    // A name the engine does not recognise gives no pattern, which makes lightToBeDebayered false,
    // so the light stays undebayered without an error.
    return engine::BayerPattern::fromName(window.cboBayerPattern->currentText().toStdString());
}

} // namespace

bool lightToBeDebayered(const Program &program, const engine::Document &document) {
    const ProcessingWindow &window = *program.frmProcess;
    return window.chkDebayer->isChecked() && document.planeCount() == 1 && patternOf(window, document).has_value();
}

void markChosenPattern(const Program &program, engine::Document &document) {
    const ProcessingWindow &window = *program.frmProcess;
    // Nothing is written with "From header" selected, since the header is then already the
    // pattern's source, or when the image no longer has exactly one plane.
    if (!window.chkDebayer->isChecked() || patternFromHeader(window) || document.planeCount() != 1)
        return;
    if (const auto pattern = patternOf(window, document))
        engine::writeBayerPattern(document.header(), *pattern, document.image().height);
}

bool debayerLight(Program &program, engine::Document &document) {
    if (!lightToBeDebayered(program, document))
        return false;
    const ProcessingWindow &window = *program.frmProcess;
    // The dereference is covered by the lightToBeDebayered check above, which only passes when a
    // pattern was found.
    const engine::BayerPattern pattern = *patternOf(window, document);
    const QString methodName = window.cboDebayerMethod->currentText();
    const std::optional<engine::DebayerMethod> method = engine::debayerMethodFromName(methodName.toStdString());
    // Unlike an unknown pattern, which quietly skips debayering, an unknown method name stops the
    // step with an invalid-call error.
    if (!method)
        throw engine::standardError(engine::err::InvalidCall,
                                    "the debayering method " + methodName.toStdString() + " is not known");
    program.state.currentStep = QStringLiteral("Debayering image ") + QString::fromStdString(document.DisplayName()) +
                                QStringLiteral(" (") + QString::fromStdString(pattern.name()) + QStringLiteral(", ") +
                                methodName + QLatin1Char(')');
    statuslog::append(program, QStringLiteral(" Debayer..."));
    yieldToEvents();
    // A chosen pattern overrides the header's; "" lets the engine take the header's.
    const std::string chosen = patternFromHeader(window) ? std::string() : pattern.name();
    // The engine call takes the method as the enum's integer value.
    const int methodCode = static_cast<int>(*method);
    engineCall(program, [&] { document.Debayer(methodCode, chosen); });
    return true;
}
