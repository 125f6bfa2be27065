/*
 * Builds and drives the Frame quality window: a summary, a legend and an open button above a
 * splitter holding the plot and a sortable table of the same frame rows. load reads a frame table,
 * then feeds the plot, the table and the summary. Plot clicks and table double clicks both resolve
 * to an index into rows_ and go through openFrame to viewFile. The window is a named direct child
 * of the control window, which is how showFrameQuality finds and reuses it.
 */
#include "viewer/FrameQualityWindow.h"

#include "forms/MainWindow.h"
#include "state/EnginePath.h"
#include "state/ErrorReport.h"
#include "state/Program.h"
#include "toolkit/Dialogs.h"
#include "viewer/FrameQualityPlot.h"
#include "viewer/ViewFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char *const kWindowName = "frmFrameQuality";

// Converts a path stored as bytes to a QString through Qt's file-name decoding.
QString decoded(const std::string &path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

/// A cell that sorts by its number; empty for a figure not measured.
QTableWidgetItem *numberItem(std::optional<double> value, int decimals) {
    // Negative decimals mark a count, stored as a truncated int. Otherwise the double itself is
    // stored so the column sorts numerically, and the tooltip shows it rounded in the locale:
    // 2.34567 with 3 decimals gives 2.346. A missing or non-finite value leaves the cell empty.
    auto *item = new QTableWidgetItem;
    if (value && std::isfinite(*value)) {
        item->setData(Qt::DisplayRole, decimals < 0 ? QVariant(static_cast<int>(*value)) : QVariant(*value));
        if (decimals >= 0)
            item->setData(Qt::ToolTipRole, QLocale().toString(*value, 'f', decimals));
    }
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidgetItem *textItem(const QString &text) {
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    return item;
}

} // namespace

FrameQualityWindow::FrameQualityWindow(Program &program, QWidget *parent) : QWidget(parent, Qt::Window),
                                                                            program_(program) {
    setObjectName(QLatin1String(kWindowName));
    setWindowTitle(QStringLiteral("Frame quality"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("lblFrameSummary"));
    top->addWidget(summary_, 1);
    auto *legend = new QLabel(QStringLiteral("<span style='color:#1e5ac8'>&#9679;</span> used &nbsp; "
                                             "<span style='color:#d21e1e'>&#10005;</span> left out &nbsp; "
                                             "- - - rule bound &nbsp; (click a point to open the frame)"),
                              this);
    top->addWidget(legend);
    open_ = new QPushButton(QStringLiteral("Open table..."), this);
    open_->setObjectName(QStringLiteral("cmdOpenTable"));
    top->addWidget(open_);
    layout->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, this);
    plot_ = new FrameQualityPlot(split);
    table_ = new QTableWidget(split);
    table_->setObjectName(QStringLiteral("grdFrames"));
    table_->setColumnCount(11);
    // The eleven headers come from the engine's comma-separated column list, in the order of the
    // columns set below.
    table_->setHorizontalHeaderLabels(QString::fromLatin1(engine::kFrameTableColumns).split(QLatin1Char(',')));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    split->addWidget(plot_);
    split->addWidget(table_);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    resize(1000, 780);

    connect(plot_, &FrameQualityPlot::frameClicked, this, &FrameQualityWindow::openFrame);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int tableRow, int) {
        // The index stored in column 0's UserRole is used, not the visible row, so a double click
        // still opens the right frame after sorting.
        openFrame(table_->item(tableRow, 0)->data(Qt::UserRole).toInt());
    });
    connect(open_, &QPushButton::clicked, this, &FrameQualityWindow::chooseTable);
}

void FrameQualityWindow::load(const QString &path, const engine::FrameSelection &rules) {
    // Reading comes first, into a local, so a read that throws leaves the path, rules, rows and
    // views unchanged.
    std::vector<engine::FrameRow> rows = engine::readFrameTable(enginePath(path));
    path_ = path;
    rules_ = rules;
    rows_ = std::move(rows);
    setWindowTitle(QStringLiteral("Frame quality - ") + QFileInfo(path).fileName());
    plot_->setFrames(rows_, rules_);
    fillTable();
    const engine::NightFigures night = engine::nightFigures(rows_);
    const auto figure = [](double v) {
        return std::isfinite(v) ? QLocale().toString(v, 'f', 2) : QStringLiteral("not measured");
    };
    summary_->setText(QStringLiteral("%1 of %2 frames used; median FWHM %3 px, roundness %4")
                          .arg(night.used)
                          .arg(rows_.size())
                          .arg(figure(night.medianFwhm), figure(night.medianRoundness)));
}

void FrameQualityWindow::fillTable() {
    // Sorting is off while filling; with it on, each setItem could move rows and scatter one
    // frame's cells across several rows.
    table_->setSortingEnabled(false);
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const engine::FrameRow &row = rows_[static_cast<std::size_t>(i)];
        auto *file = textItem(QFileInfo(decoded(row.file)).fileName());
        file->setData(Qt::UserRole, i); // the row in the table, whatever the sorting
        file->setToolTip(decoded(row.file));
        table_->setItem(i, 0, file);
        table_->setItem(i, 1, numberItem(row.stars, -1));
        table_->setItem(i, 2, numberItem(row.fwhm, 3));
        table_->setItem(i, 3, numberItem(row.roundness, 3));
        table_->setItem(i, 4, numberItem(row.background, 2));
        table_->setItem(i, 5, numberItem(row.noise, 3));
        // An empty matched count gives an empty cell rather than a zero.
        table_->setItem(i, 6, numberItem(row.matched ? std::optional<double>(*row.matched) : std::nullopt, -1));
        table_->setItem(i, 7, numberItem(row.rms, 4));
        table_->setItem(i, 8, numberItem(row.weight, 4));
        table_->setItem(i, 9, textItem(row.used ? QStringLiteral("yes") : QStringLiteral("no")));
        table_->setItem(i, 10, textItem(QString::fromStdString(row.reason)));
        // Frames left out are coloured red in every column, matching the plot's crosses.
        if (!row.used)
            for (int column = 0; column < table_->columnCount(); ++column)
                table_->item(i, column)->setForeground(QColor(190, 20, 20));
    }
    table_->resizeColumnsToContents();
    table_->setSortingEnabled(true);
}

void FrameQualityWindow::openFrame(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    QString file = decoded(rows_[static_cast<std::size_t>(row)].file);
    // A table moved with its frames still finds them beside it.
    if (!QFileInfo::exists(file)) {
        // The same file name is looked for in the table's own folder. When it is missing there
        // too, the recorded path is kept, and viewFile reports the failure.
        const QString beside = QFileInfo(path_).dir().filePath(QFileInfo(file).fileName());
        if (QFileInfo::exists(beside))
            file = beside;
    }
    viewFile(program_, file);
}

void FrameQualityWindow::chooseTable() {
    OpenFilesRequest request;
    request.title = QStringLiteral("Open a frame table");
    // The dialog starts in the current table's folder, or at its default when no table is loaded.
    request.startFolder = path_.isEmpty() ? QString() : QFileInfo(path_).absolutePath();
    request.filters = {QStringLiteral("Frame tables (*_frames.csv *.csv)"), QStringLiteral("All Files (*)")};
    const auto chosen = program_.dialogs.openFiles(request);
    // A cancelled dialog or an empty choice does nothing; of several chosen files only the first
    // is read.
    if (!chosen || chosen->isEmpty())
        return;
    try {
        // The current rules are kept, so the bounds from the last load are drawn on the new
        // night's figures.
        load(chosen->first(), rules_);
    } catch (...) {
        reportCurrentError(program_, QStringLiteral("Reading the frame table ") + chosen->first() + QLatin1Char('.'));
    }
}

FrameQualityWindow *frameQualityWindow(const Program &program) {
    // Searches only the control window's direct children, by the object name set in the
    // constructor.
    return program.frmControl->findChild<FrameQualityWindow *>(QLatin1String(kWindowName), Qt::FindDirectChildrenOnly);
}

void showFrameQuality(Program &program, const QString &path, const engine::FrameSelection &rules) {
    FrameQualityWindow *window = frameQualityWindow(program);
    // created records whether this call made the window, so a failed first load removes it, while
    // a failed reload leaves the open window showing its old table.
    const bool created = window == nullptr;
    if (created)
        window = new FrameQualityWindow(program, program.frmControl.get());
    try {
        window->load(path, rules);
    } catch (...) {
        if (created)
            window->deleteLater();
        reportCurrentError(program, QStringLiteral("Reading the frame table ") + path + QLatin1Char('.'));
        return;
    }
    // raise after show brings a window that is already open to the front.
    window->show();
    window->raise();
}
