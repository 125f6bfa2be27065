#include "toolkit/QtDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Desktop file dialogs (GTK's among them) match patterns with regard to case; camera
// programs write "M42_001.FIT". Each "*.ext" also offers "*.EXT".
QString withUpperCasePatterns(const QString &filter) {
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !filter.endsWith(QLatin1Char(')')))
        return filter;
    QStringList patterns = filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pattern : QStringList(patterns)) {
        if (pattern.toUpper() != pattern && !patterns.contains(pattern.toUpper()))
            patterns.append(pattern.toUpper());
    }
    return filter.left(open + 1) + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace

MessageAnswer QtDialogs::message(const MessageRequest &request) {
    // The program's texts break lines with CR LF; a message box wants plain line feeds.
    const QString text = QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(boxIcon(request.icon), request.title, text, QMessageBox::NoButton, parent_);
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultButton == MessageAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
    }
    const int answer = box.exec();
    if (request.buttons == MessageButtons::Ok)
        return MessageAnswer::Ok;
    return answer == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

std::optional<QStringList> QtDialogs::openFiles(const OpenFilesRequest &request) {
    QFileDialog dialog(parent_, request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const QString &filter : request.filters)
        filters.append(withUpperCasePatterns(filter));
    dialog.setNameFilters(filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < filters.size())
        dialog.selectNameFilter(filters.at(request.selectedFilter));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QStringList files;
    for (const QString &file : dialog.selectedFiles())
        files.append(QDir::toNativeSeparators(file));
    return files;
}

std::optional<QString> QtDialogs::chooseFolder(const QString &title, const QString &startFolder) {
    const QString folder = QFileDialog::getExistingDirectory(parent_, title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    QString chosen = QDir::toNativeSeparators(folder);
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    return chosen;
}

void QtDialogs::showModal(QDialog &window) {
    window.exec();
}
