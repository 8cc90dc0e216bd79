// The strip of page thumbnails in the export sheets. In the settings sheet it shows the pages of
// the chosen range from the left, in a strip sized for every page of the comic, and follows the
// manager's range. In the progress sheet it shows the exported pages as painted items: the page
// being exported pulses with a bloom, the pages still to come are dimmed, the pages done look
// plain, and the current page is kept in view.
//
// It sits in a QScrollArea, whose visible height sets the thumbnails' size. Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

class ExportManager;
class OverviewDelegate;
class QScrollArea;

class ExportOverview : public QWidget, public KeyValueObserver
{
    Q_OBJECT

public:
    // Margin left, above and between thumbnails; space between a thumbnail and its number.
    static constexpr float kMargin = 5.0f;
    static constexpr float kNumberGap = 4.0f;
    // The current page's bloom and its pulse; the dimming of the pages to come.
    static constexpr float kBloomRadius = 5.0f;
    static constexpr float kPulseIntensity = 1.5f;
    static constexpr int kPulseMilliseconds = 500;
    static constexpr float kDimmingEV = -1.5f;

    explicit ExportOverview(QWidget* parent = nullptr);
    ~ExportOverview() override;

    OverviewDelegate* delegate() const { return _delegate; }
    void setDelegate(OverviewDelegate* delegate) { _delegate = delegate; }
    ExportManager* manager() const { return _manager; }
    // Follows the manager's range; makes the thumbnails, sizes the strip and scrolls to its start.
    void setManager(ExportManager* manager);

    // 1 with all pages selected, else the manager's first page.
    int fromPageNumber() const;
    // The page count with all pages selected, else the manager's last page.
    int toPageNumber() const;
    float pageNumberHeight();
    Size pageThumbSize();
    const std::vector<QImage>& pageThumbnails() const { return _pageThumbnails; }

    // ---- Progress ----

    void beginProgress();
    void showProgressForPageNumber(int pageNumber);
    void endProgress();
    bool inProgress() const { return _progress; }
    // The current page's bloom intensity, 0 ... 1.5, driven by the pulse while it runs.
    float pulseIntensity() const { return _pulseIntensity; }
    void setPulseIntensity(float intensity);
    bool pulseRunning() const;

    // Stops following the manager; safe to call again.
    void clean();

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // The strip's size for the current thumbnails, range and visible area.
    void _adjustBoundsIfNeeded();
    void _makeThumbs();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QScrollArea* _scrollArea() const;
    // The visible rectangle of the enclosing scroll area, or the strip's own.
    QRectF _visibleRect() const;
    QRectF _thumbRectAtPosition(int position);
    QImage _bloomedThumb(const QImage& thumb) const;

    bool _clean = false;
    ExportManager* _manager = nullptr;
    float _pageNumberHeight = 0;
    std::vector<QImage> _pageThumbnails;
    OverviewDelegate* _delegate = nullptr;
    // Progress: the range, the position of the current page (0-based; -1 before the first), the
    // dimmed thumbnails of the range and the pulse.
    bool _progress = false;
    int _progressFrom = 0;
    int _progressTo = -1;
    int _progressCurrent = -1;
    std::vector<QImage> _dimmedThumbnails;
    float _pulseIntensity = 0;
    QVariantAnimation _pulse;
};
