#include "viewer/ImageViewer.h"

#include "engine/automation/Document.h"
#include "engine/display/AutoStretch.h"
#include "engine/display/DisplayLimits.h"
#include "engine/registration/StarShapes.h"
#include "viewer/HistogramWidget.h"
#include "viewer/ImageView.h"
#include "viewer/StatisticsPanel.h"
#include "viewer/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Bins of the histogram: about one per screen column of a wide panel.
constexpr int kHistogramBins = 512;

QPushButton *toolButton(QWidget *parent, const QString &text, const QString &tip) {
    auto *button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus); // the keys +, -, 0 and 1 stay with the image
    return button;
}

// The limits a document brings are its own unless they are the whole 16-bit range (what a
// writer with no opinion states, and black on a raw frame) or the percentiles the engine
// computed for a file that stated none.
bool hasOwnLimits(const engine::Document &document, const std::pair<double, double> &automaticLimits) {
    const double low = std::min(document.StretchMin(), document.StretchMax());
    const double high = std::max(document.StretchMin(), document.StretchMax());
    if (!(high > low) || (low <= 0.0 && high >= engine::kSaturationLevel))
        return false;
    return std::make_pair(low, high) != automaticLimits;
}

// The area of every plane in one image, one below the other: the figures of a colour
// image's three planes together. An empty area is the whole image.
engine::Image planesTogether(const std::vector<const engine::Image *> &planes, const QRect &area) {
    const QRect part = area.isEmpty() ? QRect(0, 0, planes[0]->width, planes[0]->height) : area;
    engine::Image together(part.width(), part.height() * static_cast<int>(planes.size()));
    int row = 0;
    for (const engine::Image *plane : planes)
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::copy_n(plane->row(y) + part.x(), part.width(), together.row(row++));
    return together;
}

// The stars of a light frame, of the whole image or of an area of it.
engine::StarFigures starsIn(const engine::Image &image, const QRect &area) {
    if (area.isEmpty())
        return engine::measureStars(image);
    engine::Image part(area.width(), area.height());
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(image.row(area.y() + y) + area.x(), area.width(), part.row(y));
    return engine::measureStars(part);
}

QString areaText(const QRect &area) {
    if (area.isEmpty())
        return QStringLiteral("Whole image");
    return QStringLiteral("X %1-%2, Y %3-%4 (%5 x %6)")
        .arg(area.left())
        .arg(area.right())
        .arg(area.top())
        .arg(area.bottom())
        .arg(area.width())
        .arg(area.height());
}

} // namespace

ImageViewer::ImageViewer(std::shared_ptr<engine::Document> document, QWidget *parent, HeaderOpener openHeader)
    : QWidget(parent, Qt::Window), document_(std::move(document)), openHeader_(std::move(openHeader)),
      lut_(engine::displayLut(curve_)) {
    setObjectName(QStringLiteral("imageViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(document_->DisplayName()));

    auto *fit = toolButton(this, QStringLiteral("Fit"), QStringLiteral("Show the whole image in the window (key 0)."));
    auto *actual = toolButton(this, QStringLiteral("1:1"), QStringLiteral("One screen pixel per image pixel (key 1)."));
    header_ = toolButton(this, QStringLiteral("Header"), QStringLiteral("Show the FITS header of the file."));
    header_->setObjectName(QStringLiteral("header"));
    header_->setEnabled(openHeader_ && !document_->filePath().empty());
    connect(header_, &QPushButton::clicked, this,
            [this] { openHeader_(QFile::decodeName(QByteArray::fromStdString(document_->filePath())), *this); });

    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("stretchPreset"));
    preset_->addItems({QStringLiteral("Automatic"), QStringLiteral("Minimum to maximum"),
                       QStringLiteral("Document limits"), QStringLiteral("Custom")});
    preset_->setToolTip(QStringLiteral("Where the black and white points come from."));
    curveBox_ = new QComboBox(this);
    curveBox_->setObjectName(QStringLiteral("stretchCurve"));
    curveBox_->addItems({QStringLiteral("Linear"), QStringLiteral("Square root"), QStringLiteral("Logarithmic"),
                         QStringLiteral("Asinh")});
    curveBox_->setToolTip(QStringLiteral("How the grey rises from the black to the white point."));
    for (QComboBox *box : {preset_, curveBox_})
        box->setFocusPolicy(Qt::NoFocus);
    unlinked_ = new QCheckBox(QStringLiteral("Unlinked"), this);
    unlinked_->setObjectName(QStringLiteral("unlinkedStretch"));
    unlinked_->setToolTip(QStringLiteral("Stretch each colour channel by its own levels: a quick look with the "
                                         "channels balanced. Unticked, one stretch for the three keeps the colours' "
                                         "ratios."));
    unlinked_->setFocusPolicy(Qt::NoFocus);
    connect(unlinked_, &QCheckBox::toggled, this, [this] { restretch(); });
    // Activated, not changed: choosing the same preset again after a drag restores it.
    connect(preset_, &QComboBox::activated, this,
            [this](int index) { applyPreset(static_cast<displaystretch::Preset>(index)); });
    connect(curveBox_, &QComboBox::activated, this,
            [this](int index) { setCurve(static_cast<engine::StretchCurve>(index)); });

    zoomLevel_ = new QLabel(this);
    zoomLevel_->setObjectName(QStringLiteral("zoomLevel"));
    zoomLevel_->setToolTip(QStringLiteral("Screen pixels per image pixel, in per cent."));
    zoomLevel_->setMinimumWidth(zoomLevel_->fontMetrics().horizontalAdvance(QStringLiteral("8000 %")));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fit);
    buttons->addWidget(actual);
    buttons->addWidget(zoomLevel_);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Stretch:"), this));
    buttons->addWidget(preset_);
    buttons->addWidget(curveBox_);
    buttons->addWidget(unlinked_);
    buttons->addStretch();
    buttons->addWidget(header_);

    view_ = new ImageView(this);
    connect(fit, &QPushButton::clicked, this, &ImageViewer::zoomToFit);
    connect(actual, &QPushButton::clicked, this, &ImageViewer::zoomActualSize);
    connect(view_, &ImageView::pixelHovered, this, &ImageViewer::showPixelAt);
    connect(view_, &ImageView::selectionChanged, this, &ImageViewer::showStatisticsOf);
    connect(view_, &ImageView::zoomChanged, this, [this](double zoom) {
        const double percent = zoom * 100.0;
        zoomLevel_->setText(QLocale().toString(percent, 'f', percent < 10.0 ? 1 : 0) + QStringLiteral(" %"));
    });

    histogram_ = new HistogramWidget(this);
    histogram_->setObjectName(QStringLiteral("histogram"));
    connect(histogram_, &HistogramWidget::markersDragged, this, [this](double black, double white) {
        preset_->setCurrentIndex(static_cast<int>(displaystretch::Preset::Custom)); // now the user's own
        setStretch(black, white);
    });
    levels_ = new QLabel(this);
    levels_->setObjectName(QStringLiteral("stretchLevels"));
    statisticsPanel_ = new StatisticsPanel(this);

    auto *side = new QVBoxLayout;
    side->addWidget(histogram_);
    side->addWidget(levels_);
    side->addWidget(statisticsPanel_);
    side->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(view_, 1);
    body->addLayout(side);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);
    layout->addWidget(status_);

    resize(1100, 700);
    refreshImage();
}

ImageViewer::~ImageViewer() = default;

double ImageViewer::zoom() const { return view_->zoom(); }
bool ImageViewer::fitsWindow() const { return view_->fitsWindow(); }
void ImageViewer::zoomToFit() { view_->zoomToFit(); }
void ImageViewer::zoomActualSize() { view_->zoomActualSize(); }

bool ImageViewer::colour() const { return document_->planeCount() == 3; }

std::vector<const engine::Image *> ImageViewer::planes() const {
    std::vector<const engine::Image *> all;
    for (int index = 0; index < document_->planeCount(); ++index)
        all.push_back(&document_->plane(index));
    return all;
}

bool ImageViewer::unlinked() const { return unlinked_->isChecked(); }
void ImageViewer::setUnlinked(bool unlinked) { unlinked_->setChecked(unlinked); }

void ImageViewer::refreshImage() {
    const std::vector<const engine::Image *> all = planes();
    unlinked_->setVisible(colour());
    if (colour()) {
        wholeImage_ = engine::imageStatistics(planesTogether(all, QRect()));
        for (std::size_t c = 0; c < 3; ++c)
            wholeChannels_[c] = engine::imageStatistics(*all[c]);
        automaticLimits_ = engine::automaticDisplayLimits(all);
    } else {
        wholeImage_ = engine::imageStatistics(*all[0]);
        automaticLimits_ = engine::automaticDisplayLimits(*all[0]);
    }
    wholeNumbers_ = std::all_of(all.begin(), all.end(), [](const engine::Image *plane) {
        return displaystretch::holdsWholeNumbers(*plane);
    });
    // Stars tell a light frame's focus and tracking; calibration frames have none to find.
    // A colour image's are measured on green, its sharpest and least noisy channel.
    const std::string type = engine::toText(document_->GetFITSKey("IMAGETYP"));
    lightFrame_ = QString::fromStdString(type).contains(QLatin1String("LIGHT"), Qt::CaseInsensitive);
    if (lightFrame_)
        wholeStars_ = engine::measureStars(*all[colour() ? 1 : 0]);
    applyPreset(hasOwnLimits(*document_, automaticLimits_) ? displaystretch::Preset::DocumentLimits
                                                           : displaystretch::Preset::Automatic);
    view_->setSelection(QRect());
}

void ImageViewer::applyPreset(displaystretch::Preset preset) {
    preset_->setCurrentIndex(static_cast<int>(preset));
    if (preset == displaystretch::Preset::Custom)
        return; // the points set on the histogram stay
    engine::DisplayStretch stretch = engine::automaticStretch(wholeImage_, curve_);
    if (preset == displaystretch::Preset::MinimumToMaximum && wholeImage_.maximum > wholeImage_.minimum) {
        stretch = {wholeImage_.minimum, wholeImage_.maximum, 0.5};
    } else if (preset == displaystretch::Preset::DocumentLimits &&
               document_->StretchMin() != document_->StretchMax()) {
        stretch = {std::min(document_->StretchMin(), document_->StretchMax()),
                   std::max(document_->StretchMin(), document_->StretchMax()), 0.5};
    }
    black_ = stretch.black;
    white_ = stretch.white;
    midtone_ = stretch.midtone;
    lut_ = engine::displayLut(curve_, midtone_);
    updateHistogram();
    restretch();
}

void ImageViewer::setStretch(double black, double white) {
    black_ = black;
    white_ = white;
    restretch();
}

void ImageViewer::setCurve(engine::StretchCurve curve) {
    curve_ = curve;
    curveBox_->setCurrentIndex(static_cast<int>(curve));
    // The automatic stretch keeps its points and brings the sky to the same grey on every
    // curve; other stretches keep their midtone.
    if (preset_->currentIndex() == static_cast<int>(displaystretch::Preset::Automatic))
        midtone_ = engine::automaticStretch(wholeImage_, curve).midtone;
    lut_ = engine::displayLut(curve, midtone_);
    restretch();
}

std::array<displaystretch::ChannelMapping, 3> ImageViewer::channelMappings() {
    const displaystretch::ChannelMapping linked{black_, white_, &lut_};
    if (!unlinked())
        return {linked, linked, linked};
    // A document's limits are one pair for the three channels: unlinked, each channel takes
    // its own automatic points instead. The user's own points hold for all three.
    const auto preset = static_cast<displaystretch::Preset>(preset_->currentIndex());
    std::array<displaystretch::ChannelMapping, 3> mappings{linked, linked, linked};
    for (std::size_t c = 0; c < 3; ++c) {
        const engine::ImageStatistics &own = wholeChannels_[c];
        engine::DisplayStretch stretch{black_, white_, midtone_};
        if (preset == displaystretch::Preset::Automatic || preset == displaystretch::Preset::DocumentLimits)
            stretch = engine::automaticStretch(own, curve_);
        else if (preset == displaystretch::Preset::MinimumToMaximum && own.maximum > own.minimum)
            stretch = {own.minimum, own.maximum, midtone_};
        else
            continue;
        channelLuts_[c] = engine::displayLut(curve_, stretch.midtone);
        mappings[c] = {stretch.black, stretch.white, &channelLuts_[c]};
    }
    return mappings;
}

void ImageViewer::restretch() {
    if (colour()) {
        const std::vector<const engine::Image *> all = planes();
        shown_ = displaystretch::toColour({all[0], all[1], all[2]}, channelMappings());
    } else {
        shown_ = displaystretch::toGrey(document_->imageArray(), black_, white_, lut_);
    }
    view_->setImage(shown_);
    histogram_->setMarkers(black_, white_);
    levels_->setText(QStringLiteral("Black %1   White %2")
                         .arg(StatisticsPanel::level(black_), StatisticsPanel::level(white_)));
}

void ImageViewer::updateHistogram() {
    // The sky and the stars' feet fill the width, not one column at the left: the range
    // runs from a span below the 0.5 % level to two spans above the 99.5 % level, within the
    // image's levels, widened to hold the black point. A white point beyond (the automatic
    // one stands at the brightest star) shows at the right end.
    const auto [lowLevel, highLevel] = automaticLimits_;
    const double span = highLevel - lowLevel;
    double low = std::max(wholeImage_.minimum, lowLevel - span);
    double high = std::min(wholeImage_.maximum, highLevel + 2 * span);
    low = std::min({low, black_, lowLevel});
    high = std::max(high, highLevel);
    if (preset_->currentIndex() != static_cast<int>(displaystretch::Preset::Automatic))
        high = std::max(high, white_);
    const displaystretch::HistogramBins bins = displaystretch::histogramBins(low, high, wholeNumbers_, kHistogramBins);
    std::vector<std::vector<std::size_t>> channels;
    for (const engine::Image *plane : planes())
        channels.push_back(engine::pixelHistogram(*plane, bins.low, bins.high, bins.bins));
    histogram_->setColourHistogram(std::move(channels), bins.low, bins.high);
}

void ImageViewer::showStatisticsOf(const QRect &area) {
    const std::vector<const engine::Image *> all = planes();
    const engine::PixelRect rect{area.x(), area.y(), area.width(), area.height()};
    if (colour()) {
        // The area as the view clipped it, so that one copy of it serves every plane.
        statistics_ = area.isEmpty() ? wholeImage_ : engine::imageStatistics(planesTogether(all, area));
        for (std::size_t c = 0; c < 3; ++c)
            channelStatistics_[c] = area.isEmpty() ? wholeChannels_[c] : engine::imageStatistics(*all[c], rect);
        statisticsPanel_->showChannelStatistics(channelStatistics_, areaText(area));
    } else {
        statistics_ = area.isEmpty() ? wholeImage_ : engine::imageStatistics(*all[0], rect);
        statisticsPanel_->showStatistics(statistics_, areaText(area));
    }
    const engine::Image &image = *all[colour() ? 1 : 0];
    // Every figure is the area's, the stars' too.
    if (!lightFrame_) {
        statisticsPanel_->showStars(nullptr);
    } else if (area.isEmpty()) {
        statisticsPanel_->showStars(&wholeStars_);
    } else {
        const engine::StarFigures stars = starsIn(image, area);
        statisticsPanel_->showStars(&stars);
    }
}

void ImageViewer::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without the shift key
        view_->zoomBy(2.0);
        break;
    case Qt::Key_Minus:
        view_->zoomBy(0.5);
        break;
    case Qt::Key_0:
        zoomToFit();
        break;
    case Qt::Key_1:
        zoomActualSize();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ImageViewer::showPixelAt(QPoint position) {
    const engine::Image &image = document_->imageArray();
    if (position.x() < 0 || position.y() < 0 || position.x() >= image.width || position.y() >= image.height) {
        status_->clear();
        return;
    }
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A colour pixel: red / green / blue.
    QStringList values;
    for (const engine::Image *plane : planes())
        values << locale.toString(static_cast<double>(plane->at(position.x(), position.y())), 'g', 7);
    status_->setText(QStringLiteral("X: %1  Y: %2  Value: %3")
                         .arg(position.x())
                         .arg(position.y())
                         .arg(values.join(QStringLiteral(" / "))));
}

QString ImageViewer::statusText() const { return status_->text(); }

void showInViewer(QWidget *parent, std::shared_ptr<engine::Document> document, HeaderOpener openHeader) {
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *viewer = qobject_cast<ImageViewer *>(window);
        if (viewer && viewer->document() == document) {
            viewer->showNormal();
            viewer->raise();
            viewer->activateWindow();
            return;
        }
    }
    // Cascaded from the viewer opened last, still open; the parent keeps its children in
    // the order they were made.
    std::optional<QRect> previous;
    if (parent) {
        for (const ImageViewer *open : parent->findChildren<ImageViewer *>(Qt::FindDirectChildrenOnly))
            if (open->isVisible())
                previous = open->frameGeometry();
    }
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    auto *viewer = new ImageViewer(std::move(document), parent, std::move(openHeader));
    // Narrow enough to leave room for the header window beside it.
    const QRect room = screen->availableGeometry();
    const QRect placed = windowplacement::cascaded(QSize(std::min(1100, room.width() * 3 / 5), 700), room, previous);
    viewer->resize(placed.size());
    viewer->move(placed.topLeft());
    viewer->show();
    viewer->zoomToFit(); // the window has its real size only once shown
}
