// One printable page of a sheet: the only page of a one-page sheet, or the left or right page of
// a two-page spread. It keeps only its frame in sheet coordinates (y down); the bleed, trim and
// safe frames are worked out from the page settings of its sheet's comic whenever they are
// asked, so a change of the page settings needs no update here.
//
// It draws the page marks: on the screen the corner ticks of the safe frame and a tint over the
// bleed (the ticks not in its sheet's contents image); on paper and in PDF output crop marks at
// the corners of the trim frame.
//
// Threads: the frame is read by background renderers while the main thread may set it, so it is
// guarded; everything else runs where the sheet draws.
#pragma once

#include "Exporter/SDK/ExportPage.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <mutex>

class PageSettings;
class QPainter;
class Sheet;

class Page : public Object, public ExporterSDK::ExportPage
{
    Q_OBJECT
    Q_INTERFACES(ExporterSDK::ExportPage)
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(Rect bleedFrame READ bleedFrame)
    Q_PROPERTY(Rect docFrame READ docFrame)
    Q_PROPERTY(Rect safeFrame READ safeFrame)

public:
    // Length of the corner ticks of the safe frame, in points.
    static constexpr float kMarginTickLength = 25.0f;

    // A zero frame and no sheet; the sheet sets both when it takes the page.
    Page();
    // "_frame"; the sheet that reads the page links it.
    explicit Page(Coder& coder);
    ~Page() override;

    void encodeWithCoder(Coder& coder) const override;
    // "Page [0x...]: frame = {{x, y}, {w, h}}".
    QString description() const override;

    Rect frame() const;
    void setFrame(const Rect& frame);
    // Not owned: the sheet owns its pages and clears the link when it goes.
    Sheet* sheet() const { return _sheet; }
    void setSheet(Sheet* sheet) { _sheet = sheet; }

    // What is printed with the bleed: the frame, reaching across the spine of a spread by the
    // other side's bleed, so that both pages of a spread have a full page plus both side bleeds.
    Rect bleedFrame() const;
    // The trim frame: the finished page, the bleed frame less the bleeds.
    Rect docFrame() const;
    // The trim frame less the margins.
    Rect safeFrame() const;

    // The page marks inside the dirty rectangle (sheet coordinates).
    void drawPageBackgroundInRect(QPainter& painter, const Rect& rect) const;

    // ---- Drawing steps ----

    void _drawMarginTicks(QPainter& painter, const Rect& rect) const;
    // One tick at each corner of the rectangle, each added only when it meets the rectangle.
    void _drawTicksForRect(QPainter& painter, const Rect& rect) const;
    // Adds the tick a-b-c when the rectangle meets the tick's bounds; answers the path.
    BezierPath& _addOneMarginTickToPath(BezierPath& path, const Rect& rect, Point first, Point second,
                                        Point third) const;
    void _drawBleedAreaInRect(QPainter& painter, const Rect& rect) const;
    void _drawCropMarksInRect(QPainter& painter, const Rect& rect) const;

private:
    // The page settings of the sheet's comic at the moment of the question; nil without one.
    std::shared_ptr<PageSettings> _pageSettings() const;

    mutable std::mutex _frameMutex;  // guards _frame
    Rect _frame;
    Sheet* _sheet = nullptr;
};
