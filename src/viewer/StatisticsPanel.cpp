/*
 * Lays out the figures of an image or area as one labelled, selectable value per row and fills
 * them from engine statistics. The constructor builds every row through addRow, which needs the
 * form layout the constructor installs first. showStatistics and showChannelStatistics both end in
 * showRows, so one channel and three channels share one path; with three, each row joins the
 * channel figures with " / " and the "Channels" row appears. level writes every level in the
 * default locale, and showStars fills the star rows on its own.
 */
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
    // The layout is installed on the panel by this constructor; addRow reaches it through
    // layout(), so it must exist before the first row is added.
    new QFormLayout(this);
    area_ = addRow("statArea", QStringLiteral("Area:"));
    channels_ = addRow("statChannels", QStringLiteral("Channels:"));
    // The text of this row never changes; showRows only shows or hides it, together with its
    // caption.
    channels_->setText(QStringLiteral("Red / Green / Blue"));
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

// The value label is parented to the panel; the cast holds because the constructor installs a
// QFormLayout, which also creates the caption label that showRows looks up with labelForField.
QLabel *StatisticsPanel::addRow(const char *name, const QString &caption) {
    auto *value = new QLabel(this);
    value->setObjectName(QLatin1String(name));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    static_cast<QFormLayout *>(layout())->addRow(caption, value);
    return value;
}

// Examples in the C locale: 123.456 gives "123.46", 0.005 gives "0.005", 12345678 gives
// "1.23457e+07", and 0 gives "0.00" because zero fails the size > 0 test. Negative values choose
// by their absolute size. A default locale of de_DE turns 123.456 into "123,46".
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
    // A one-element array lets a single statistics take the same path as the three channels.
    const engine::ImageStatistics *const channels[] = {&statistics};
    showRows(channels, 1, area);
}

void StatisticsPanel::showChannelStatistics(const std::array<engine::ImageStatistics, 3> &channels,
                                            const QString &area) {
    const engine::ImageStatistics *const shown[] = {&channels[0], &channels[1], &channels[2]};
    showRows(shown, 3, area);
}

// `channels` must point to `count` valid pointers. When `count` is 1, the channels row and its
// caption are both hidden.
void StatisticsPanel::showRows(const engine::ImageStatistics *const *channels, int count, const QString &area) {
    area_->setText(area);
    channels_->setVisible(count > 1);
    static_cast<QFormLayout *>(layout())->labelForField(channels_)->setVisible(count > 1);
    // Each row: the figure of every channel, joined.
    const auto row = [&](QLabel *label, auto figureOf) {
        QStringList figures;
        for (int c = 0; c < count; ++c)
            figures << figureOf(*channels[c]);
        label->setText(figures.join(QStringLiteral(" / ")));
    };
    // Builds a formatter for one double field; an area with no pixels shows "-" rather than its
    // meaningless figures.
    const auto figure = [](double engine::ImageStatistics::*value) {
        return [value](const engine::ImageStatistics &statistics) {
            return statistics.pixels > 0 ? level(statistics.*value) : QStringLiteral("-");
        };
    };
    // Counts are written as whole numbers even when no pixels were measured.
    const auto counted = [](std::size_t engine::ImageStatistics::*value) {
        return [value](const engine::ImageStatistics &statistics) { return QString::number(statistics.*value); };
    };
    row(minimum_, figure(&engine::ImageStatistics::minimum));
    row(maximum_, figure(&engine::ImageStatistics::maximum));
    row(mean_, figure(&engine::ImageStatistics::mean));
    row(median_, figure(&engine::ImageStatistics::median));
    row(deviation_, figure(&engine::ImageStatistics::standardDeviation));
    row(noise_, figure(&engine::ImageStatistics::noise));
    row(blank_, counted(&engine::ImageStatistics::blank));
    row(saturated_, counted(&engine::ImageStatistics::saturated));
}

// A null `stars` puts "-" in every star row. A frame with zero stars shows "0" stars, but "-" for
// FWHM and roundness, since there is nothing to measure.
void StatisticsPanel::showStars(const engine::StarFigures *stars) {
    const bool measured = stars && stars->count > 0;
    stars_->setText(stars ? QString::number(stars->count) : QStringLiteral("-"));
    fwhm_->setText(measured ? level(stars->medianFwhm) : QStringLiteral("-"));
    roundness_->setText(measured ? level(stars->roundness) : QStringLiteral("-"));
}
