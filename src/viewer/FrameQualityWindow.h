#pragma once

#include "engine/automation/FrameSelection.h"
#include "engine/automation/FrameTable.h"

#include <QWidget>

#include <vector>

class FrameQualityPlot;
class Program;
class QLabel;
class QPushButton;
class QTableWidget;

/// The "Frame quality" window: a combine's frame table (the CSV written beside its stack) as
/// a plot of FWHM, star count, background and roundness per frame, with the rules' bounds
/// and the frames left out marked, and below it the table itself, sortable by any column.
/// A click on a point, or a double click on a row, opens that frame in the image viewer.
/// "Open table..." reads another night's table.
class FrameQualityWindow : public QWidget {
    Q_OBJECT
public:
    FrameQualityWindow(Program &program, QWidget *parent = nullptr);

    /// Reads the table at `path` and shows it, the rules' bounds drawn on its figures.
    /// Raises what readFrameTable raises; the window is unchanged then.
    void load(const QString &path, const engine::FrameSelection &rules);

    const QString &tablePath() const { return path_; }
    const std::vector<engine::FrameRow> &rows() const { return rows_; }
    FrameQualityPlot &plot() const { return *plot_; }
    QTableWidget &table() const { return *table_; }

private:
    void fillTable();
    void openFrame(int row);
    void chooseTable();

    Program &program_;
    QString path_;
    engine::FrameSelection rules_;
    std::vector<engine::FrameRow> rows_;
    FrameQualityPlot *plot_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *summary_ = nullptr;
    QPushButton *open_ = nullptr;
};

/// Shows the frame table at `path` in the program's Frame quality window, created on first
/// use and raised afterwards. A table that cannot be read is reported naming the file.
void showFrameQuality(Program &program, const QString &path, const engine::FrameSelection &rules = {});

/// The Frame quality window if it is open, else nullptr.
FrameQualityWindow *frameQualityWindow(const Program &program);
