/*
 * Loads and saves the bloom removal window's plug-in parameters through the settings store, driven
 * by one table of control names and defaults. Each name is both the store key and the window
 * child's object name. A name that matches a QCheckBox child is treated as a tick, and any other
 * name as a QLineEdit text.
 */
#include "processing/BloomSettings.h"

#include "forms/BloomRemovalWindow.h"
#include "state/NumberFormat.h"
#include "state/Program.h"
#include "state/SettingsStore.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kSection = QStringLiteral("Resume");

// Each control name must be the object name of a check box or line edit child of the window.
// Otherwise the line edit lookup finds nothing to set or read.
struct QuillonKey {
    const char *control; // also the key
    const char *defaultValue;
};

// In the order of the save.
constexpr QuillonKey kKeys[] = {
    {"txtBloomLimit", "50000"}, {"txtStarLimit", "3000"},    {"txtFillDistance", "6"}, {"txtBloomIterations", "1"},
    {"txtNoiseFactor", "20"},   {"chkFixTopBottom", "1"},    {"chkFuzzy", "1"},        {"chkAuto", "1"},
    {"txtStarSize", "9"},       {"txtBloomIncrement", "50"}, {"txtStarAdjust", "3200"}, {"chkRotate", "1"},
    {"chkNoStars", "0"},        {"txtMinStarSize", "3"},     {"txtStarFactor", "15"},
};

// A stored tick is a number, 0 for unticked; a text that is none (the store is a plain
// file) leaves the default rather than stopping the window from loading.
bool storedTick(const QString &stored, const char *defaultValue) {
    const std::optional<double> value = numbers::toNumber(stored);
    if (!value)
        return QLatin1String(defaultValue) != QLatin1String("0");
    // Any nonzero number ticks the box, so "2" or "-1" tick it, while "0" and "0.0" do not.
    return *value != 0.0;
}

} // namespace

void getBloomSettings(Program &program) {
    BloomRemovalWindow &window = *program.frmBloomRemoval;
    for (const QuillonKey &key : kKeys) {
        const QString name = QLatin1String(key.control);
        const QString stored =
            program.settings.getSetting(kQuillonApplication, kSection, name, QLatin1String(key.defaultValue));
        if (auto *box = window.findChild<QCheckBox *>(name))
            box->setChecked(storedTick(stored, key.defaultValue));
        else
            window.findChild<QLineEdit *>(name)->setText(stored);
    }
}

void saveBloomSettings(Program &program) {
    const BloomRemovalWindow &window = *program.frmBloomRemoval;
    // When either test fails, nothing is written and the store keeps its earlier values.
    if (!window.chkRegistry->isChecked() || !window.optBuiltIn->isChecked())
        return;
    for (const QuillonKey &key : kKeys) {
        const QString name = QLatin1String(key.control);
        QString value;
        if (const auto *box = window.findChild<QCheckBox *>(name))
            value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else
            value = window.findChild<QLineEdit *>(name)->text();
        program.settings.saveSetting(kQuillonApplication, kSection, name, value);
    }
    // Written out once, after all keys are set.
    program.settings.flush();
}
