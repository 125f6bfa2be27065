#pragma once

#include <QWidget>

#include <cstddef>
#include <vector>

/// The histogram of an image's levels (counts on a logarithmic scale), with the black and
/// the white point as markers the user drags along it. A colour image shows one curve per
/// channel, in red, green and blue, over the same levels.
class HistogramWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistogramWidget(QWidget *parent = nullptr);

    /// Counts in equal bins from `low` to `high`: the levels the widget spans.
    void setHistogram(std::vector<std::size_t> counts, double low, double high);
    /// The same for the red, green and blue channels, each binned alike.
    void setColourHistogram(std::vector<std::vector<std::size_t>> channels, double low, double high);
    /// The counts shown: one list, or three for a colour image.
    const std::vector<std::vector<std::size_t>> &channels() const { return channels_; }
    void setMarkers(double black, double white);
    double black() const { return black_; }
    double white() const { return white_; }
    double rangeLow() const { return low_; }
    double rangeHigh() const { return high_; }

    /// The level at widget column x and back (columns outside give levels outside the range).
    double levelAt(double x) const;
    double xOf(double level) const;

    QSize sizeHint() const override { return {300, 110}; }

signals:
    /// A marker was dragged; the other stays where it was.
    void markersDragged(double black, double white);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    enum class Marker { None, Black, White };

    void dragTo(double x);

    std::vector<std::vector<std::size_t>> channels_;
    double low_ = 0.0, high_ = 1.0;
    double black_ = 0.0, white_ = 1.0;
    Marker dragged_ = Marker::None;
};
