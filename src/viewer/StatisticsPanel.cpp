#include "viewer/StatisticsPanel.h"

#include "engine/display/ImageStatistics.h"
#include "engine/registration/StarShapes.h"

#include <QFormLayout>
#include <QLabel>
#include <QLocale>

#include <cmath>

StatisticsPanel::StatisticsPanel(QWidget *parent) : QGroupBox(QStringLiteral("Statistics"), parent) {
    setObjectName(QStringLiteral("statistics"));
    setToolTip(QStringLiteral("Drag a rectangle with the right mouse button for the statistics of that area; "
                              "right-click for the whole image again."));
    new QFormLayout(this);
    area_ = addRow("statArea", QStringLiteral("Area:"));
    minimum_ = addRow("statMinimum", QStringLiteral("Minimum:"));
    maximum_ = addRow("statMaximum", QStringLiteral("Maximum:"));
    mean_ = addRow("statMean", QStringLiteral("Mean:"));
    median_ = addRow("statMedian", QStringLiteral("Median:"));
    deviation_ = addRow("statStandardDeviation", QStringLiteral("Standard deviation:"));
    noise_ = addRow("statNoise", QStringLiteral("Noise (MAD):"));
    blank_ = addRow("statBlank", QStringLiteral("Blank pixels:"));
    saturated_ = addRow("statSaturated", QStringLiteral("At or above 65535:"));
    stars_ = addRow("statStars", QStringLiteral("Stars:"));
    fwhm_ = addRow("statFwhm", QStringLiteral("Median FWHM (px):"));
    roundness_ = addRow("statRoundness", QStringLiteral("Roundness:"));
    roundness_->setToolTip(QStringLiteral("Minor over major axis of the stars: 1 round, lower for trailed or "
                                          "badly focused stars."));
    noise_->setToolTip(QStringLiteral("1.4826 times the median absolute deviation: the noise that stars and hot "
                                      "pixels do not inflate."));
}

QLabel *StatisticsPanel::addRow(const char *name, const QString &caption) {
    auto *value = new QLabel(this);
    value->setObjectName(QLatin1String(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    static_cast<QFormLayout *>(layout())->addRow(caption, value);
    return value;
}

QString StatisticsPanel::level(double value) {
    // The locale's decimal mark, as in the option windows; no group separators.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double size = std::abs(value);
    if (size >= 1e7 || (size > 0 && size < 0.01))
        return locale.toString(value, 'g', 6);
    return locale.toString(value, 'f', 2);
}

void StatisticsPanel::showStatistics(const engine::ImageStatistics &statistics, const QString &area) {
    area_->setText(area);
    const bool measured = statistics.pixels > 0;
    auto figure = [measured](double value) { return measured ? level(value) : QStringLiteral("-"); };
    minimum_->setText(figure(statistics.minimum));
    maximum_->setText(figure(statistics.maximum));
    mean_->setText(figure(statistics.mean));
    median_->setText(figure(statistics.median));
    deviation_->setText(figure(statistics.standardDeviation));
    noise_->setText(figure(statistics.noise));
    blank_->setText(QString::number(statistics.blank));
    saturated_->setText(QString::number(statistics.saturated));
}

void StatisticsPanel::showStars(const engine::StarFigures *stars) {
    const bool measured = stars && stars->count > 0;
    stars_->setText(stars ? QString::number(stars->count) : QStringLiteral("-"));
    fwhm_->setText(measured ? level(stars->medianFwhm) : QStringLiteral("-"));
    roundness_->setText(measured ? level(stars->roundness) : QStringLiteral("-"));
}
