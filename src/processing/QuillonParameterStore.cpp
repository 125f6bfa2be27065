#include "processing/QuillonParameterStore.h"

#include "app/SettingsStore.h"
#include "processing/BloomSettings.h"

namespace {
const QString kSection = QStringLiteral("Resume");
const QString kAbsent = QStringLiteral("\x01"); // no stored text can be this
} // namespace

std::optional<std::string> QuillonParameterStore::read(const std::string &key) const {
    const QString value = settings_.getSetting(kQuillonApplication, kSection, QString::fromStdString(key), kAbsent);
    if (value == kAbsent)
        return std::nullopt;
    return value.toStdString();
}

void QuillonParameterStore::write(const std::string &key, const std::string &value) {
    settings_.saveSetting(kQuillonApplication, kSection, QString::fromStdString(key), QString::fromStdString(value));
    settings_.flush();
}
