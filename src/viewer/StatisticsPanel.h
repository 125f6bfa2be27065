#pragma once

#include <QGroupBox>

#include <array>

namespace engine { struct ImageStatistics; struct StarFigures; }
class QLabel;

/// The figures of the image or of the selected rectangle, one labelled row each. Each value
/// label carries a name ("statMedian", ...) so that its text can be found.
class StatisticsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget *parent = nullptr);

    /// Shows `statistics` as those of `area` (a description such as "Whole image").
    void showStatistics(const engine::ImageStatistics &statistics, const QString &area);
    /// Shows the red, green and blue channels' statistics side by side in each row
    /// ("red / green / blue"), under a row that says so.
    void showChannelStatistics(const std::array<engine::ImageStatistics, 3> &channels, const QString &area);
    /// The star rows: the figures of a light frame's stars, or "-" for other frames (nullptr).
    void showStars(const engine::StarFigures *stars);

    /// A level as the panel writes it: two decimals, or six significant digits for very
    /// large or small levels.
    static QString level(double value);

private:
    QLabel *addRow(const char *name, const QString &caption);

    void showRows(const engine::ImageStatistics *const *channels, int count, const QString &area);

    QLabel *area_, *channels_, *minimum_, *maximum_, *mean_, *median_, *deviation_, *noise_, *blank_, *saturated_;
    QLabel *stars_, *fwhm_, *roundness_;
};
