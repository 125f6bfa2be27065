#pragma once

#include "engine/display/DisplayMapping.h"
#include "engine/display/ImageStatistics.h"
#include "engine/registration/StarShapes.h"
#include "viewer/DisplayStretch.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace engine { class Document; }
class HistogramWidget;
class ImageView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class StatisticsPanel;

/// Opens the header viewer on a file's path, beside the viewer that asks.
using HeaderOpener = std::function<void(const QString &path, QWidget &viewer)>;

/// A window that shows one document's image the way astronomers judge frames: zoom from fit
/// to 8:1 (wheel about the mouse, keys +, -, 0 for fit and 1 for 1:1), pan by dragging, a
/// stretch set by presets, by the markers on the histogram and by a curve, the statistics
/// of the image or of a rectangle dragged with the right button, the position and value of
/// the pixel under the mouse, and a "Header" button for the document's file. Each viewer
/// keeps its own state and its own reference to the document; closing it drops only that.
///
/// A colour document (red, green and blue planes) shows in colour with one stretch for the
/// three planes (linked: its points come from all three together, so colours keep their
/// ratios); "Unlinked" stretches each channel by its own figures for a quick, balanced look.
/// Its histogram has a curve per channel, its statistics a figure per channel.
class ImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit ImageViewer(std::shared_ptr<engine::Document> document, QWidget *parent = nullptr,
                         HeaderOpener openHeader = {});
    ~ImageViewer() override;

    const std::shared_ptr<engine::Document> &document() const { return document_; }
    ImageView &view() const { return *view_; }
    HistogramWidget &histogram() const { return *histogram_; }

    /// Screen pixels per image pixel.
    double zoom() const;
    bool fitsWindow() const;
    void zoomToFit();
    void zoomActualSize();

    /// Reads the pixels and the display limits from the document again; the stretch starts
    /// from the document's limits when it has limits of its own, else it is automatic.
    void refreshImage();
    /// The image at 1:1, as mapped by the current stretch: 8-bit grey, or 32-bit RGB for a
    /// colour document.
    const QImage &shownImage() const { return shown_; }

    /// A colour document's channels stretched each on its own ("Unlinked") or together.
    bool unlinked() const;
    void setUnlinked(bool unlinked);

    /// The black and white points in use.
    double stretchLow() const { return black_; }
    double stretchHigh() const { return white_; }
    void setStretch(double black, double white);
    void applyPreset(displaystretch::Preset preset);
    engine::StretchCurve curve() const { return curve_; }
    void setCurve(engine::StretchCurve curve);

    /// The statistics shown: of the selected area, or of the whole image; for a colour
    /// document over its three planes together.
    const engine::ImageStatistics &statistics() const { return statistics_; }
    /// A colour document's statistics per channel (red, green, blue), as shown.
    const std::array<engine::ImageStatistics, 3> &channelStatistics() const { return channelStatistics_; }

    /// The status line for the image pixel at `position`; outside the image it is cleared.
    void showPixelAt(QPoint position);
    QString statusText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool colour() const;
    std::vector<const engine::Image *> planes() const;
    /// Each channel's points and curve: the linked stretch, or with "Unlinked" the preset
    /// applied to the channel's own figures.
    std::array<displaystretch::ChannelMapping, 3> channelMappings();
    void restretch();
    void showStatisticsOf(const QRect &area);
    void updateHistogram();

    std::shared_ptr<engine::Document> document_;
    HeaderOpener openHeader_;
    QImage shown_;
    double black_ = 0.0, white_ = 1.0;
    engine::StretchCurve curve_ = engine::StretchCurve::Linear;
    double midtone_ = 0.5;
    engine::DisplayLut lut_;
    engine::ImageStatistics wholeImage_, statistics_;
    std::array<engine::ImageStatistics, 3> wholeChannels_, channelStatistics_;
    std::array<engine::DisplayLut, 3> channelLuts_{};
    bool wholeNumbers_ = false; // every pixel a whole number: one histogram bin per level at most
    bool lightFrame_ = false;
    engine::StarFigures wholeStars_;
    std::pair<double, double> automaticLimits_{0.0, 1.0};
    ImageView *view_ = nullptr;
    HistogramWidget *histogram_ = nullptr;
    StatisticsPanel *statisticsPanel_ = nullptr;
    QComboBox *preset_ = nullptr, *curveBox_ = nullptr;
    QCheckBox *unlinked_ = nullptr;
    QPushButton *header_ = nullptr;
    QLabel *levels_ = nullptr, *status_ = nullptr, *zoomLevel_ = nullptr;
};

/// Shows `document` in its viewer: raises the viewer already open on that document, or
/// opens a new one (deleted when closed), sized to fit the screen and cascaded from the
/// viewer opened before it. `parent` keeps the viewer above the program's
/// windows and closes it with them; `openHeader` serves the viewer's "Header" button.
void showInViewer(QWidget *parent, std::shared_ptr<engine::Document> document, HeaderOpener openHeader = {});
