#include "viewer/ImageViewer.h"

#include "engine/automation/Document.h"
#include "engine/display/DisplayLimits.h"
#include "engine/registration/StarShapes.h"
#include "viewer/HistogramWidget.h"
#include "viewer/ImageView.h"
#include "viewer/StatisticsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Bins of the histogram: about one per screen column of a wide panel.
constexpr int kHistogramBins = 512;

QPushButton *toolButton(QWidget *parent, const QString &text, const QString &tip) {
    auto *button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus); // the keys +, -, 0 and 1 stay with the image
    return button;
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
            [this] { openHeader_(QFile::decodeName(QByteArray::fromStdString(document_->filePath()))); });

    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("stretchPreset"));
    preset_->addItems({QStringLiteral("Automatic"), QStringLiteral("Minimum to maximum"),
                       QStringLiteral("Document limits")});
    preset_->setToolTip(QStringLiteral("Where the black and white points come from."));
    curveBox_ = new QComboBox(this);
    curveBox_->setObjectName(QStringLiteral("stretchCurve"));
    curveBox_->addItems({QStringLiteral("Linear"), QStringLiteral("Square root"), QStringLiteral("Logarithmic"),
                         QStringLiteral("Asinh")});
    curveBox_->setToolTip(QStringLiteral("How the grey rises from the black to the white point."));
    for (QComboBox *box : {preset_, curveBox_})
        box->setFocusPolicy(Qt::NoFocus);
    // Activated, not changed: choosing the same preset again after a drag restores it.
    connect(preset_, &QComboBox::activated, this,
            [this](int index) { applyPreset(static_cast<displaystretch::Preset>(index)); });
    connect(curveBox_, &QComboBox::activated, this,
            [this](int index) { setCurve(static_cast<engine::StretchCurve>(index)); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(fit);
    buttons->addWidget(actual);
    buttons->addSpacing(12);
    buttons->addWidget(new QLabel(QStringLiteral("Stretch:"), this));
    buttons->addWidget(preset_);
    buttons->addWidget(curveBox_);
    buttons->addStretch();
    buttons->addWidget(header_);

    view_ = new ImageView(this);
    connect(fit, &QPushButton::clicked, this, &ImageViewer::zoomToFit);
    connect(actual, &QPushButton::clicked, this, &ImageViewer::zoomActualSize);
    connect(view_, &ImageView::pixelHovered, this, &ImageViewer::showPixelAt);
    connect(view_, &ImageView::selectionChanged, this, &ImageViewer::showStatisticsOf);

    histogram_ = new HistogramWidget(this);
    histogram_->setObjectName(QStringLiteral("histogram"));
    connect(histogram_, &HistogramWidget::markersDragged, this, [this](double black, double white) {
        preset_->setCurrentIndex(-1); // the stretch is now the user's own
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

void ImageViewer::refreshImage() {
    const engine::Image &image = document_->imageArray();
    wholeImage_ = engine::imageStatistics(image);
    // Stars tell a light frame's focus and tracking; calibration frames have none to find.
    const std::string type = engine::toText(document_->GetFITSKey("IMAGETYP"));
    if (QString::fromStdString(type).contains(QLatin1String("LIGHT"), Qt::CaseInsensitive)) {
        const engine::StarFigures stars = engine::measureStars(image);
        statisticsPanel_->showStars(&stars);
    } else {
        statisticsPanel_->showStars(nullptr);
    }
    automaticLimits_ = engine::automaticDisplayLimits(image);
    const bool ownLimits = document_->StretchMin() != document_->StretchMax();
    applyPreset(ownLimits ? displaystretch::Preset::DocumentLimits : displaystretch::Preset::Automatic);
    view_->setSelection(QRect());
}

void ImageViewer::applyPreset(displaystretch::Preset preset) {
    preset_->setCurrentIndex(static_cast<int>(preset));
    double black = automaticLimits_.first, white = automaticLimits_.second;
    if (preset == displaystretch::Preset::MinimumToMaximum && wholeImage_.maximum > wholeImage_.minimum) {
        black = wholeImage_.minimum;
        white = wholeImage_.maximum;
    } else if (preset == displaystretch::Preset::DocumentLimits &&
               document_->StretchMin() != document_->StretchMax()) {
        black = std::min(document_->StretchMin(), document_->StretchMax());
        white = std::max(document_->StretchMin(), document_->StretchMax());
    }
    black_ = black;
    white_ = white;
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
    lut_ = engine::displayLut(curve);
    restretch();
}

void ImageViewer::restretch() {
    grey_ = displaystretch::toGrey(document_->imageArray(), black_, white_, lut_);
    view_->setImage(grey_);
    histogram_->setMarkers(black_, white_);
    levels_->setText(QStringLiteral("Black %1   White %2")
                         .arg(StatisticsPanel::level(black_), StatisticsPanel::level(white_)));
}

void ImageViewer::updateHistogram() {
    // The sky and the stars' feet fill the width, not one column at the left: the range
    // runs from a span below the automatic black point to two spans above its white point,
    // within the image's levels, widened to hold the black and white points in use.
    const auto [autoBlack, autoWhite] = automaticLimits_;
    const double span = autoWhite - autoBlack;
    double low = std::max(wholeImage_.minimum, autoBlack - span);
    double high = std::min(wholeImage_.maximum, autoWhite + 2 * span);
    low = std::min({low, black_, autoBlack});
    high = std::max({high, white_, autoWhite});
    histogram_->setHistogram(engine::pixelHistogram(document_->imageArray(), low, high, kHistogramBins), low, high);
}

void ImageViewer::showStatisticsOf(const QRect &area) {
    const engine::Image &image = document_->imageArray();
    statistics_ = area.isEmpty()
                      ? wholeImage_
                      : engine::imageStatistics(image, {area.x(), area.y(), area.width(), area.height()});
    statisticsPanel_->showStatistics(statistics_, areaText(area));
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
    status_->setText(QStringLiteral("X: %1  Y: %2  Value: %3")
                         .arg(position.x())
                         .arg(position.y())
                         .arg(static_cast<double>(image.at(position.x(), position.y())), 0, 'g', 7));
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
    auto *viewer = new ImageViewer(std::move(document), parent, std::move(openHeader));
    viewer->show();
    viewer->zoomToFit(); // the window has its real size only once shown
}
