/*
 * Draws one or more binned count lists as stepped shapes on a shared logarithmic height scale,
 * with two draggable vertical markers for the black and white levels. The setters store counts,
 * range and marker levels and schedule a repaint. levelAt and xOf convert between widget columns
 * and levels and are shared by painting and dragging. A left press picks the nearer marker into
 * dragged_, moves feed dragTo while it is set, and release clears it. Each drag step clamps the
 * marker, repaints and emits markersDragged.
 */
#include "viewer/HistogramWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 4; // room for the markers' handles at either end
}

HistogramWidget::HistogramWidget(QWidget *parent) : QWidget(parent) {
    setMinimumSize(160, 80);
    setCursor(Qt::SizeHorCursor);
    setToolTip(QStringLiteral("Drag the black (left) and white (right) markers to set the display stretch."));
}

// The single list becomes the only channel, which paintEvent fills in the palette's text colour
// instead of outlining.
void HistogramWidget::setHistogram(std::vector<std::size_t> counts, double low, double high) {
    setColourHistogram({std::move(counts)}, low, high);
}

void HistogramWidget::setColourHistogram(std::vector<std::vector<std::size_t>> channels, double low, double high) {
    channels_ = std::move(channels);
    low_ = low;
    // An empty or reversed range becomes one level wide (low 5, high 5 gives high 6), so xOf never
    // divides by zero.
    high_ = high > low ? high : low + 1.0;
    update();
}

void HistogramWidget::setMarkers(double black, double white) {
    black_ = black;
    white_ = white;
    update();
}

double HistogramWidget::levelAt(double x) const {
    // Levels run linearly across the width less both margins; for example, width 208 gives span
    // 200, and with range 0 to 1000 column 104 maps to level 500. xOf below is the exact inverse,
    // mapping 500 back to 104.
    const double span = std::max(1, width() - 2 * kMargin);
    return low_ + (x - kMargin) / span * (high_ - low_);
}

double HistogramWidget::xOf(double level) const {
    const double span = std::max(1, width() - 2 * kMargin);
    return kMargin + (level - low_) / (high_ - low_) * span;
}

void HistogramWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const int plotHeight = height() - 2;
    // Logarithmic counts: the sky's peak and the few bright pixels both show. The channels
    // of a colour image share one scale, so their heights compare.
    std::size_t most = 0;
    for (const std::vector<std::size_t> &counts : channels_)
        if (!counts.empty())
            most = std::max(most, *std::max_element(counts.begin(), counts.end()));
    // Example: a tallest bin of 1000 gives top = ln 1001, so a bin of 1000 reaches plotHeight - 4,
    // a bin of 0 has zero height, and a bin of 31 is about half as tall.
    const double top = std::log1p(static_cast<double>(most));
    const QColor kChannelColours[] = {QColor(230, 40, 40), QColor(30, 180, 30), QColor(50, 90, 255)};
    for (std::size_t channel = 0; channel < channels_.size(); ++channel) {
        const std::vector<std::size_t> &counts = channels_[channel];
        if (counts.empty())
            continue;
        // Every channel spans the same width, whatever its bin count.
        const double binWidth = static_cast<double>(width() - 2 * kMargin) / static_cast<double>(counts.size());
        QPainterPath bars;
        // The path starts on the baseline, steps across the top of each bin and returns to the
        // baseline at the right edge, giving one closed shape to fill.
        bars.moveTo(kMargin, plotHeight);
        for (std::size_t i = 0; i < counts.size(); ++i) {
            // With no channels, or only zero counts, top is 0 and every bar stays flat.
            const double h = top > 0 ? std::log1p(static_cast<double>(counts[i])) / top * (plotHeight - 4) : 0;
            bars.lineTo(kMargin + static_cast<double>(i) * binWidth, plotHeight - h);
            bars.lineTo(kMargin + static_cast<double>(i + 1) * binWidth, plotHeight - h);
        }
        bars.lineTo(width() - kMargin, plotHeight);
        bars.closeSubpath();
        if (channels_.size() == 1) {
            painter.fillPath(bars, palette().text());
        } else {
            // Outlined and lightly filled, so that each shows through the others.
            QColor fill = kChannelColours[channel % 3];
            fill.setAlpha(50);
            painter.fillPath(bars, fill);
            painter.setPen(QPen(kChannelColours[channel % 3], 1));
            painter.drawPath(bars);
        }
    }
    // Markers beyond the range stand at its ends.
    auto drawMarker = [&](double level, const QColor &colour) {
        const double x = std::clamp(xOf(level), 0.0, static_cast<double>(width() - 1));
        painter.setPen(QPen(colour, 2));
        painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF({QPointF(x - 5, 0), QPointF(x + 5, 0), QPointF(x, 7)}));
    };
    drawMarker(black_, QColor(0x20, 0x60, 0xff));
    drawMarker(white_, QColor(0xff, 0x60, 0x20));
}

void HistogramWidget::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The nearer marker follows the mouse; on a tie, the side the press is on decides.
    const double x = event->position().x();
    // Positions are clamped to the widget, so a marker drawn at an edge is judged by where it
    // appears.
    const double toBlack = std::abs(x - std::clamp(xOf(black_), 0.0, double(width()))),
                 toWhite = std::abs(x - std::clamp(xOf(white_), 0.0, double(width())));
    // Coinciding markers give a tie: a press left of them takes the black one, any other takes the
    // white one, so the two can be pulled apart.
    dragged_ = toBlack < toWhite || (toBlack == toWhite && x < xOf(black_)) ? Marker::Black : Marker::White;
    dragTo(x);
}

void HistogramWidget::mouseMoveEvent(QMouseEvent *event) {
    if (dragged_ != Marker::None)
        dragTo(event->position().x());
}

void HistogramWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        dragged_ = Marker::None;
}

void HistogramWidget::dragTo(double x) {
    // Markers stay in the range and never cross: the white point keeps above the black.
    const double level = std::clamp(levelAt(x), low_, high_);
    const double gap = (high_ - low_) / 1000.0;
    if (dragged_ == Marker::Black)
        black_ = std::min(level, white_ - gap);
    else
        white_ = std::max(level, black_ + gap);
    update();
    // Both levels are emitted even though only one moved.
    emit markersDragged(black_, white_);
}
