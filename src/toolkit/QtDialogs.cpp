#include "toolkit/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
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

// Where showModal last placed a window: a window found elsewhere was placed by its owner
// (the group editor beside the main window) or by the user, and stays there.
constexpr char kPlacedAt[] = "placedByDialogsAt";

// `window` centred on `owner`, kept inside the owner's screen.
void centreOn(QWidget &window, const QWidget &owner) {
    QRect placed(QPoint(), window.frameGeometry().size());
    placed.moveCenter(owner.frameGeometry().center());
    if (const QScreen *screen = owner.screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::max(room.left(), std::min(placed.left(), room.right() - placed.width())));
        placed.moveTop(std::max(room.top(), std::min(placed.top(), room.bottom() - placed.height())));
    }
    window.move(placed.topLeft());
}

} // namespace

QWidget *QtDialogs::opener() const {
    // Boxes and windows belong to the window the user is working in: the modal window that
    // asked, else the active one, else the main window.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return parent_;
}

MessageAnswer QtDialogs::message(const MessageRequest &request) {
    // The program's texts break lines with CR LF; a message box wants plain line feeds.
    const QString text = QString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(boxIcon(request.icon), request.title, text, QMessageBox::NoButton, opener());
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
    QFileDialog dialog(opener(), request.title, request.startFolder);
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
    const QString folder = QFileDialog::getExistingDirectory(opener(), title, startFolder);
    if (folder.isEmpty())
        return std::nullopt;
    QString chosen = QDir::toNativeSeparators(folder);
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    return chosen;
}

void QtDialogs::showModal(QDialog &window) {
    QWidget *owner = opener();
    const QVariant placedAt = window.property(kPlacedAt);
    const bool placedElsewhere =
        window.testAttribute(Qt::WA_Moved) && (!placedAt.isValid() || placedAt.toPoint() != window.pos());
    if (owner && owner != &window && !placedElsewhere) {
        centreOn(window, *owner);
        window.setProperty(kPlacedAt, window.pos());
    }
    window.exec();
}
