#include "processing/QuillonParameterStore.h"

#include "processing/BloomSettings.h"
#include "state/SettingsStore.h"

#include <QCoreApplication>
#include <QThread>

namespace {
const QString kSection = QStringLiteral("Resume");
const QString kAbsent = QStringLiteral("\x01"); // no stored text can be this

// During a run the plug-in works on an engine call's worker thread, while the settings belong
// to the window's thread, where the bloom removal window writes the same keys: the store is
// used there, the worker waiting (the window's thread serves events while it waits for a call).
template <class Work>
void onSettingsThread(Work &&work) {
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        work();
    else
        QMetaObject::invokeMethod(application, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}
} // namespace

std::optional<std::string> QuillonParameterStore::read(const std::string &key) const {
    QString value;
    onSettingsThread(
        [&] { value = settings_.getSetting(kQuillonApplication, kSection, QString::fromStdString(key), kAbsent); });
    if (value == kAbsent)
        return std::nullopt;
    return value.toStdString();
}

void QuillonParameterStore::write(const std::string &key, const std::string &value) {
    onSettingsThread([&] {
        settings_.saveSetting(kQuillonApplication, kSection, QString::fromStdString(key), QString::fromStdString(value));
        settings_.flush();
    });
}
