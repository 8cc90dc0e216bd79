/*
 * Draws a horizontal strip of page thumbnails in one of two modes. Outside progress it reads the
 * page range live from the manager, whose key-value notifications trigger a new layout and
 * repaint, and puts a number under each thumbnail. beginProgress freezes that range and prepares
 * dimmed copies; showProgressForPageNumber then moves the current position and starts a looping
 * animation whose ticks repaint the bloom, until endProgress returns to the live range. The
 * delegate must be set before setManager, because setManager is what builds the thumbnails and
 * sizes the strip from it.
 */
#include "Starters/ExportOverview.h"

#include "Canvas/Overview.h"
#include "Canvas/OverviewDelegate.h"
#include "Foundation/DWImage.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"
#include "Starters/ExportManager.h"

#include <QEasingCurve>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Registration, removal and the check in observeValueForKeyPath all use this one list, so each key
// added to the manager is also removed from it.
const QStringList& observedKeys()
{
    static const QStringList keys{u"fromPageNumber"_s, u"toPageNumber"_s, u"allPagesSelected"_s};
    return keys;
}

// The strip's ground: the dark grey of the export sheets, under white page numbers.
const QColor kStripBackground(58, 58, 58);

// Falls back to the unfiltered thumbnail when the filter is missing or rendering gives nothing, so
// callers can draw the result without checking for failure. The inputs are applied after the
// image, by key.
QImage filtered(const QImage& thumb, const QString& filterName, const QVariantMap& inputs)
{
    const std::shared_ptr<Filter> filter = Filter::filterWithName(filterName);
    if (!filter || thumb.isNull())
        return thumb;
    filter->setValueForKey(QVariant::fromValue(FilterImage::imageWithQImage(thumb)), kCIInputImageKey);
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        filter->setValueForKey(it.value(), it.key());
    // Rendering exactly the thumbnail's rectangle keeps the pixel size unchanged even if the
    // filter's output spreads past the edges, as a bloom does; the result then fits the same
    // target rectangle as the plain image.
    const QImage image = RenderContext().createImage(filter->outputImage(), Rect(0, 0, thumb.width(), thumb.height()));
    return image.isNull() ? thumb : image;
}

// The page cut out of its sheet's contents image when the sheet has one (an open window renders
// them in the background), else the page rendered now.
QImage thumbnailOfPage(Sheet* sheet, Page* page)
{
    if (!sheet || !page)
        return QImage();
    if (const std::shared_ptr<DWImage> contents = sheet->frameContentsCacheIfAny()) {
        const QImage image = contents->CGImage();
        const Rect frame = sheet->frame();
        if (!image.isNull() && frame.size.width > 0) {
            // Converts sheet coordinates to pixels, with one factor for both axes. A sheet 600
            // wide with an image of 1200 pixels gives 2, so a page at x 300 and 300 wide is cut
            // from pixel 600, 600 pixels wide. The cut is widened to whole pixels and then clipped
            // to the image; if nothing is left, the page is rendered instead.
            const double scale = image.width() / double(frame.size.width);
            const Rect pageFrame = page->frame();
            const QRect cut = QRectF((pageFrame.origin.x - frame.origin.x) * scale, (pageFrame.origin.y - frame.origin.y) * scale,
                                     pageFrame.size.width * scale, pageFrame.size.height * scale)
                                  .toAlignedRect()
                                  .intersected(image.rect());
            if (!cut.isEmpty())
                return image.copy(cut);
        }
    }
    const std::shared_ptr<DWImage> image = sheet->imageOfPage(page);
    return image ? image->nsImage() : QImage();
}

} // namespace

ExportOverview::ExportOverview(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"exportOverview"_s);
    // Qt does not erase the widget before painting, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // 0 -> 1 over twice the pulse: up to full intensity and back, each half eased in and out.
    _pulse.setStartValue(0.0);
    _pulse.setEndValue(1.0);
    _pulse.setDuration(2 * kPulseMilliseconds);
    _pulse.setLoopCount(-1);
    connect(&_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The single run from 0 to 1 is folded into a rise and a fall: t 0.25 and t 0.75 both give
        // half 0.5, which eases to 0.5 and an intensity of 0.75, while t 0.5 gives the peak of
        // 1.5.
        const double t = value.toDouble();
        const double half = t < 0.5 ? t * 2 : (1.0 - t) * 2;
        setPulseIntensity(float(kPulseIntensity * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(half)));
    });
}

ExportOverview::~ExportOverview()
{
    clean();
}

// Setting the same manager again does nothing, so the thumbnails are not rebuilt. A different one
// is observed only after the old one has been released, and this also revives a strip that was
// cleaned.
void ExportOverview::setManager(ExportManager* manager)
{
    if (_manager == manager)
        return;
    if (_manager && !_clean) {
        for (const QString& key : observedKeys())
            _manager->removeObserver(this, key);
    }
    _manager = manager;
    if (_manager) {
        _clean = false;
        for (const QString& key : observedKeys())
            _manager->addObserver(this, key, KeyValueObservingOption::Old);
    }
    _makeThumbs();
    _adjustBoundsIfNeeded();
    if (QScrollArea* scroll = _scrollArea()) {
        scroll->horizontalScrollBar()->setValue(0);
        scroll->verticalScrollBar()->setValue(0);
    }
}

// The manager is held as a plain pointer and is called here to remove the observers, so it must
// still be alive. Since the destructor also ends up here, a manager that goes away first has to
// have the strip cleaned before that.
void ExportOverview::clean()
{
    if (_clean)
        return;
    _clean = true;
    _pulse.stop();
    if (_manager) {
        for (const QString& key : observedKeys())
            _manager->removeObserver(this, key);
    }
    _manager = nullptr;
    _delegate = nullptr;
}

void ExportOverview::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    // The change record is not needed, because layout and painting read the current range from the
    // manager. The strip's width does not depend on the range, so what a range change mainly
    // brings is the repaint.
    if (observedKeys().contains(keyPath)) {
        _adjustBoundsIfNeeded();
        return;
    }
    logFailure(u"unexpected observation %1 %2"_s.arg(keyPath, object ? object->description() : u"(null)"_s));
}

int ExportOverview::fromPageNumber() const
{
    if (!_manager || _manager->allPagesSelected())
        return 1;
    return _manager->fromPageNumber();
}

int ExportOverview::toPageNumber() const
{
    // Without a delegate the last page is 0 while the first is 1, an empty range for which the
    // loops over pages do not run.
    if (!_manager || _manager->allPagesSelected())
        return _delegate ? int(_delegate->countOfPages()) : 0;
    return _manager->toPageNumber();
}

float ExportOverview::pageNumberHeight()
{
    if (_pageNumberHeight == 0)
        _pageNumberHeight = Overview::pageNumberHeight();
    return _pageNumberHeight;
}

// The height comes from the visible area and the width follows the page's proportions. With 180
// visible, a number height of 16 and the gap of 4, the height is 160, and a 600 by 800 page
// becomes 120 wide. Without a usable page height the width is 0, which avoids a division by zero.
Size ExportOverview::pageThumbSize()
{
    const float h = std::max(0.0f, float(_visibleRect().height()) - pageNumberHeight() - kNumberGap);
    const std::shared_ptr<PageSettings> settings = _delegate ? _delegate->pageSettings() : nullptr;
    const Size page = settings ? settings->pageSize() : ZeroSize;
    if (!(page.height > 0))
        return Size(0, h);
    return Size(page.width * h / page.height, h);
}

void ExportOverview::_makeThumbs()
{
    _pageThumbnails.clear();
    if (!_delegate)
        return;
    const std::vector<std::shared_ptr<Page>> pages = _delegate->pages();
    _pageThumbnails.reserve(pages.size());
    // A page that gives no image still gets an empty entry, so that page n stays at index n - 1.
    for (const std::shared_ptr<Page>& page : pages)
        _pageThumbnails.push_back(page ? thumbnailOfPage(page->sheet(), page.get()) : QImage());
}

QScrollArea* ExportOverview::_scrollArea() const
{
    // The strip is the scroll area's widget: its parent is the viewport.
    QWidget* viewport = parentWidget();
    return viewport ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

QRectF ExportOverview::_visibleRect() const
{
    if (QScrollArea* scroll = _scrollArea())
        return QRectF(QPointF(0, 0), QSizeF(scroll->viewport()->size()));
    return QRectF(rect());
}

void ExportOverview::_adjustBoundsIfNeeded()
{
    const Size thumb = pageThumbSize();
    const QRectF visible = _visibleRect();
    const qsizetype pages = _delegate ? qsizetype(_delegate->pages().size()) : 0;
    // The width ends exactly at the last thumbnail's right edge: three thumbnails 100 wide need
    // 315, and the third runs from 215 to 315.
    QRectF r = pages > 0 ? QRectF(kMargin, 0, pages * (thumb.width + kMargin), visible.height())
                         : QRectF(kMargin, 0, 0, 0);
    // A short strip fills the visible area.
    if (visible.contains(r))
        r = visible;
    const QSize size(int(std::ceil(r.width())), int(std::ceil(r.height())));
    // A resizable scroll area sets its widget's size itself and would override a plain resize, but
    // it respects the minimum size.
    if (QScrollArea* scroll = _scrollArea(); scroll && scroll->widgetResizable())
        setMinimumSize(size);
    resize(size);
    update();
}

// The position counts from 0 at the start of the shown range and is not a page number: in the
// range 4 to 6, page 4 is at position 0. With thumbnails 120 wide, position 2 starts at x 255.
QRectF ExportOverview::_thumbRectAtPosition(int position)
{
    const Size thumb = pageThumbSize();
    return QRectF(kMargin + (thumb.width + kMargin) * position, kMargin, thumb.width, thumb.height);
}

void ExportOverview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kStripBackground);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool progress = inProgress();
    // During progress the range frozen by beginProgress is used, since the current position and
    // the dimmed copies are counted from its first page.
    const int from = progress ? _progressFrom : fromPageNumber();
    const int to = progress ? _progressTo : toPageNumber();
    const float numberHeight = pageNumberHeight();
    painter.setPen(Qt::white);
    for (int page = from; page <= to; ++page) {
        // A page outside the list or without an image is skipped but keeps its place, so the pages
        // after it do not move.
        if (page < 1 || size_t(page) > _pageThumbnails.size() || _pageThumbnails[size_t(page - 1)].isNull())
            continue;
        const int position = page - from;
        const QRectF target = _thumbRectAtPosition(position);
        const QImage* thumb = &_pageThumbnails[size_t(page - 1)];
        // Declared outside the branches because the thumb pointer may refer to it until the image
        // is drawn.
        QImage bloomed;
        if (progress && _progressCurrent < 0) {
            // Waiting for the first page.
        } else if (progress && position == _progressCurrent) {
            bloomed = _bloomedThumb(*thumb);
            thumb = &bloomed;
        } else if (progress && position > _progressCurrent && size_t(position) < _dimmedThumbnails.size()) {
            thumb = &_dimmedThumbnails[size_t(position)];
        }
        // Source copies the thumbnail's pixels without blending them with the ground. SourceOver
        // is restored for the number, whose smoothed edges need blending.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, *thumb);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (!progress) {
            const QRectF numberRect(target.x(), target.bottom(), target.width(), numberHeight);
            painter.drawText(numberRect, Qt::AlignCenter, QString::number(page));
        }
    }
}

// Runs the filter again on each repaint of the current page, as the intensity changes with the
// pulse; at intensity 0 the filter is skipped.
QImage ExportOverview::_bloomedThumb(const QImage& thumb) const
{
    if (_pulseIntensity <= 0)
        return thumb;
    return filtered(thumb, u"CIBloom"_s,
                    {{u"inputRadius"_s, double(kBloomRadius)}, {u"inputIntensity"_s, double(_pulseIntensity)}});
}

// ---- Progress ----

void ExportOverview::beginProgress()
{
    _progressFrom = fromPageNumber();
    _progressTo = toPageNumber();
    _dimmedThumbnails.clear();
    // The dimming is fixed, so it is computed once here and not while painting. Unknown pages get
    // an empty image to keep the index equal to the position in the range.
    for (int page = _progressFrom; page <= _progressTo; ++page) {
        const bool known = page >= 1 && size_t(page) <= _pageThumbnails.size();
        _dimmedThumbnails.push_back(known ? filtered(_pageThumbnails[size_t(page - 1)], u"CIExposureAdjust"_s,
                                                     {{u"inputEV"_s, double(kDimmingEV)}})
                                          : QImage());
    }
    // Until the first page is reported every page looks plain.
    _progress = true;
    _progressCurrent = -1;
    _pulseIntensity = 0;
    update();
}

void ExportOverview::showProgressForPageNumber(int pageNumber)
{
    if (!inProgress())
        return;
    // With a range starting at 4, page 6 gives position 2: positions 0 and 1 are painted plain, 2
    // blooms and those from 3 on are dimmed.
    _progressCurrent = pageNumber - _progressFrom;
    // A running pulse is left alone, so moving to the next page does not restart the beat.
    if (_pulse.state() != QAbstractAnimation::Running)
        _pulse.start();
    if (QScrollArea* scroll = _scrollArea()) {
        const QRectF r = _thumbRectAtPosition(_progressCurrent);
        // Half the thumbnail's size is passed as the margin around its centre, so the whole
        // thumbnail is scrolled into view and not just its middle.
        scroll->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2 + kMargin),
                              int(r.height() / 2));
    }
    update();
}

void ExportOverview::endProgress()
{
    // The pulse is stopped before the intensity is reset, so no later tick can raise it again.
    _pulse.stop();
    _progress = false;
    _progressCurrent = -1;
    _dimmedThumbnails.clear();
    _pulseIntensity = 0;
    update();
}

void ExportOverview::setPulseIntensity(float intensity)
{
    _pulseIntensity = std::clamp(intensity, 0.0f, kPulseIntensity);
    update();
}

bool ExportOverview::pulseRunning() const
{
    return _pulse.state() == QAbstractAnimation::Running;
}
