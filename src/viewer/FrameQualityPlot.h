#pragma once

#include "engine/automation/FrameSelection.h"
#include "engine/automation/FrameTable.h"

#include <QWidget>

#include <optional>
#include <vector>

/// The night at a glance: FWHM, star count, background and roundness of each frame in frame
/// order, one panel each, drawn with QPainter. Frames left out are red crosses, used ones
/// blue dots; the bound of each rule set is a dashed line in its panel, placed on the night's
/// own figures. A click on a point emits frameClicked with the frame's row.
class FrameQualityPlot : public QWidget {
    Q_OBJECT
public:
    explicit FrameQualityPlot(QWidget *parent = nullptr);

    void setFrames(std::vector<engine::FrameRow> rows, const engine::FrameSelection &rules);

    /// The row whose point lies within a few pixels of `position`, if any.
    std::optional<int> frameAt(QPointF position) const;
    /// Where the point of `row` in `panel` (0 FWHM, 1 stars, 2 background, 3 roundness) is
    /// drawn; nullopt when the frame has no such figure.
    std::optional<QPointF> pointOf(int row, int panel) const;

    QSize sizeHint() const override { return {900, 480}; }

signals:
    void frameClicked(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Panel {
        QString title;
        std::vector<double> values;  // per row; NaN where not measured
        std::optional<double> bound; // the rule's bound, if a rule is set
        double low = 0, high = 1;    // the value range shown
    };
    QRectF panelRect(int panel) const;
    QPointF place(const Panel &panel, const QRectF &area, int row, double value) const;

    std::vector<engine::FrameRow> rows_;
    std::vector<Panel> panels_;
};
