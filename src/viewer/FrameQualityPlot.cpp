/*
 * Draws four stacked panels of per-frame quality figures and maps clicks back to frames. setFrames
 * copies the rows, splits their figures into the panels, turns each rule that is set into a bound
 * taken from the night's figures, and fixes each panel's value range. paintEvent and frameAt both
 * place points through pointOf and place, so what is drawn and what is hit share one layout.
 * Frames are spaced evenly across the width, and the x axis is labelled with frame numbers counted
 * from 1.
 */
#include "viewer/FrameQualityPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPanels = 4;
// The left margin holds each panel's title and range labels; the bottom margin holds the frame
// numbers under the last panel.
constexpr double kLeftMargin = 100, kRightMargin = 12, kTopMargin = 6, kBottomMargin = 24, kGap = 8;
// A click hits a point only within this many pixels of it.
constexpr double kHitRadius = 6;

QString axisText(double value) {
    const double size = std::abs(value);
    // Fewer decimals as the magnitude grows: 0.0456 shows as 0.05, 12.34 as 12.3, and 250.7 as
    // 251.
    return QString::number(value, 'f', size >= 100 ? 0 : size >= 10 ? 1 : 2);
}

} // namespace

FrameQualityPlot::FrameQualityPlot(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("picFrameQuality"));
    setMinimumSize(500, 320);
    setMouseTracking(false);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void FrameQualityPlot::setFrames(std::vector<engine::FrameRow> rows, const engine::FrameSelection &rules) {
    rows_ = std::move(rows);
    const engine::NightFigures night = engine::nightFigures(rows_);
    // assign resets every panel, dropping the previous values and bounds, before the new ones are
    // filled in.
    panels_.assign(kPanels, {});
    panels_[0].title = QStringLiteral("FWHM (px)");
    panels_[1].title = QStringLiteral("Stars");
    panels_[2].title = QStringLiteral("Background");
    panels_[3].title = QStringLiteral("Roundness");
    for (const engine::FrameRow &row : rows_) {
        panels_[0].values.push_back(row.fwhm);
        panels_[1].values.push_back(row.stars);
        panels_[2].values.push_back(row.background);
        panels_[3].values.push_back(row.roundness);
    }
    // A non-finite median FWHM leaves the FWHM bound unset, so no NaN line is drawn.
    if (rules.fwhmAboveMedian && std::isfinite(night.medianFwhm))
        panels_[0].bound = *rules.fwhmAboveMedian * night.medianFwhm;
    if (rules.starsBelowBest)
        panels_[1].bound = *rules.starsBelowBest * night.bestStars;
    // With no rows there is no background to base the bound on, so that bound stays unset.
    if (rules.backgroundSigmas && !rows_.empty())
        panels_[2].bound = night.medianBackground + *rules.backgroundSigmas * night.backgroundSigma;
    if (rules.roundnessBelow)
        panels_[3].bound = *rules.roundnessBelow;
    for (Panel &panel : panels_) {
        // The range starts inverted, so the first finite value sets both ends.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (const double v : panel.values)
            if (std::isfinite(v))
                low = std::min(low, v), high = std::max(high, v);
        // The bound is included in the range, so its dashed line always falls inside the panel.
        if (panel.bound)
            low = std::min(low, *panel.bound), high = std::max(high, *panel.bound);
        // With no finite value and no bound, low is still infinite, and the panel shows 0 to 1.
        if (!std::isfinite(low))
            low = 0, high = 1;
        // 8% of the span is added on each side. A flat series gets 10% of its magnitude, at least
        // 1, so the range is never zero: all values 50 give 45 to 55.
        const double pad = high > low ? 0.08 * (high - low) : std::max(1.0, std::abs(high) * 0.1);
        panel.low = low - pad;
        panel.high = high + pad;
    }
    update();
}

QRectF FrameQualityPlot::panelRect(int panel) const {
    // The panels share equally the height left after the margins and three gaps: a height of 480
    // gives (480 - 6 - 24 - 24) / 4 = 106.5 pixels.
    const double height = (this->height() - kTopMargin - kBottomMargin - (kPanels - 1) * kGap) / kPanels;
    return {kLeftMargin, kTopMargin + panel * (height + kGap), width() - kLeftMargin - kRightMargin, height};
}

QPointF FrameQualityPlot::place(const Panel &panel, const QRectF &area, int row, double value) const {
    const int count = static_cast<int>(rows_.size());
    // Frames span the panel, inset by 8 pixels at each side; a single frame sits in the centre,
    // which avoids dividing by zero.
    const double x = count > 1 ? area.left() + 8 + (area.width() - 16) * row / (count - 1) : area.center().x();
    // Values scale linearly, low at the bottom edge and high at the top, because screen y grows
    // downward.
    const double y = area.bottom() - (value - panel.low) / (panel.high - panel.low) * area.height();
    return {x, y};
}

std::optional<QPointF> FrameQualityPlot::pointOf(int row, int panel) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || panel < 0 || panel >= static_cast<int>(panels_.size()))
        return std::nullopt;
    // values has one entry per row, filled in setFrames, so a row checked against rows_ is a valid
    // index here.
    const double value = panels_[panel].values[row];
    if (!std::isfinite(value))
        return std::nullopt;
    return place(panels_[panel], panelRect(panel), row, value);
}

std::optional<int> FrameQualityPlot::frameAt(QPointF position) const {
    std::optional<int> nearest;
    // best starts at the hit radius, so only points within it count, and each closer point
    // tightens it; the nearest point across all panels wins.
    double best = kHitRadius;
    for (int panel = 0; panel < static_cast<int>(panels_.size()); ++panel)
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
            if (const auto point = pointOf(row, panel)) {
                const double distance = std::hypot(point->x() - position.x(), point->y() - position.y());
                if (distance <= best)
                    best = distance, nearest = row;
            }
    return nearest;
}

void FrameQualityPlot::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor used(30, 90, 200), leftOut(210, 30, 30), bound(120, 120, 120);
    for (int p = 0; p < static_cast<int>(panels_.size()); ++p) {
        const Panel &panel = panels_[p];
        const QRectF area = panelRect(p);
        painter.setPen(QPen(palette().color(QPalette::Mid)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area);
        painter.setPen(palette().color(QPalette::Text));
        const QRectF margin(0, area.top(), kLeftMargin - 6, area.height());
        painter.drawText(margin, Qt::AlignRight | Qt::AlignTop, axisText(panel.high));
        painter.drawText(margin, Qt::AlignRight | Qt::AlignVCenter, panel.title);
        painter.drawText(margin, Qt::AlignRight | Qt::AlignBottom, axisText(panel.low));
        if (panel.bound) {
            // The bound's y depends only on its value, so row 0 is enough for the x argument.
            const double y = place(panel, area, 0, *panel.bound).y();
            painter.setPen(QPen(bound, 1, Qt::DashLine));
            painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        }
        QPainterPath line;
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row)
            if (const auto point = pointOf(row, p))
                line.isEmpty() ? line.moveTo(*point) : line.lineTo(*point);
        painter.setPen(QPen(QColor(170, 190, 225), 1));
        painter.drawPath(line);
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
            const auto point = pointOf(row, p);
            if (!point)
                continue;
            // Used frames are filled dots; frames left out are crosses made of two diagonals.
            if (rows_[row].used) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(used);
                painter.drawEllipse(*point, 3.5, 3.5);
            } else {
                painter.setPen(QPen(leftOut, 2));
                painter.drawLine(*point + QPointF(-4, -4), *point + QPointF(4, 4));
                painter.drawLine(*point + QPointF(-4, 4), *point + QPointF(4, -4));
            }
        }
    }
    if (!rows_.empty()) {
        const QRectF last = panelRect(kPanels - 1);
        painter.setPen(palette().color(QPalette::Text));
        const int count = static_cast<int>(rows_.size());
        // Every step-th frame is labelled, so about ten labels appear: 35 frames give step 3 and
        // labels 1, 4, 7, ..., 34.
        const int step = std::max(1, count / 10);
        for (int row = 0; row < count; row += step) {
            // Only x is used here, so the value 0 does not matter.
            const double x = place(panels_.back(), last, row, 0).x();
            painter.drawText(QRectF(x - 20, last.bottom() + 2, 40, kBottomMargin - 4), Qt::AlignCenter,
                             QString::number(row + 1));
        }
    }
}

void FrameQualityPlot::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        if (const auto row = frameAt(event->position()))
            emit frameClicked(*row);
    // The press is passed on to QWidget whether or not a point was hit.
    QWidget::mousePressEvent(event);
}
