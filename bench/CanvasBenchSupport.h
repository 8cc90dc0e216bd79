// The canvas benchmarks' shared stand-ins: a document over a real comic, a plain editor, a
// view that records its dirty areas, and a canvas of one sheet of elements.
#pragma once

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"
#include "BenchDocumentBase.h"
#include "BenchmarkMain.h"
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QThread>
#include <benchmark/benchmark.h>

namespace CanvasBench {

// Differs from a plain ElementContext only in answering true to isPanel, so that code which treats
// panels apart takes that path.
class Panel : public ElementContext
{
public:
    using ElementContext::ElementContext;
    bool isPanel() const override { return true; }
};

// The document's side, as little as the canvas needs.
class BenchDocument : public BenchDocumentBase
{
public:
    bool processMouseDownInView(ComicView*, Point point, const CanvasEvent& event) override
    {
        // Without a current editor the press is reported as not taken; otherwise the editor's own
        // answer is passed on.
        return currentEditor && currentEditor->processMouseDownAtPoint(point, event);
    }
    void addCursorRectsInView(ComicView*) override
    {
        for (Editor* editor : cursorEditors)
            editor->addCursorRects();
    }
    GridSnapper* grid() override { return gridSnapper.get(); }
    SmartGuideLiner* sgl() override { return liner.get(); }
    UndoManager* undoManager() override { return &undo; }
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) override
    {
        // Asks the view once there is one, and allows the redraw until Canvas has set it.
        return view ? view->shouldRedrawRect(rect, fromSheet) : true;
    }

    ComicView* view = nullptr;
    UndoManager undo;
    Editor* currentEditor = nullptr;
    // These editors are not owned and are called without a null check, so each must be valid and
    // outlive its place in the list.
    std::vector<Editor*> cursorEditors;
    // Both helpers stay null, and so switched off, until a benchmark creates them.
    std::unique_ptr<GridSnapper> gridSnapper;
    std::unique_ptr<SmartGuideLiner> liner;
};

// The editor of an element on a sheet: its frame in the sheet, moved by drags.
class BenchEditor : public Editor
{
public:
    using Editor::Editor;
    using Editor::boundsOfRectFromEditor;
    Rect frame() const override { return element() ? element()->frame() : ZeroRect; }
    Rect contentsBounds() const override { return view() ? view()->convertElementFrameToView(element()) : frame(); }
    // Editor coordinates are the coordinates of the element's sheet. This and
    // convertPointFromEditor are opposite conversions, and both return the point unchanged while
    // the view or the element is missing.
    Point convertPointToEditor(Point point) const override
    {
        return view() && element() ? view()->convertPointToSheet(point, element()->sheet()) : point;
    }
    Point convertPointFromEditor(Point point) const override
    {
        return view() && element() ? view()->convertPointFromSheet(point, element()->sheet()) : point;
    }
    Rect boundsOfRectFromEditor(const Rect& rect, Point) const override
    {
        return view() && element() ? view()->convertRectFromSheet(rect, element()->sheet()) : rect;
    }
    // Tests the upright frame in sheet coordinates, so the angle of a rotated element is not
    // considered.
    bool containsPoint(Point point) const override { return PointInRect(point, frame()); }
    // The base class must take the new view first, since contentsBounds converts through view()
    // and the redraw area would otherwise be worked out against the old one.
    void setView(ComicView* view) override
    {
        Editor::setView(view);
        recalcRedrawRect();
    }
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override
    {
        // The move comes before the recalculation, so that the redraw area follows the element to
        // its new frame.
        _moveElement(element(), delta, atPoint);
        recalcRedrawRect();
    }
};

// Runs during static initialization, before main, so the factory is in place before any canvas is
// built. The variable exists only for that side effect. Being const at namespace scope, it has its
// own copy in each source file that includes this header.
[[maybe_unused]] const bool benchEditorsRegistered = [] {
    EditorServices::registerFactory(QStringLiteral("Element"), [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<BenchEditor>(element);
    });
    return true;
}();

// A canvas that repaints, like the window, what it was asked to.
class DirtyRecordingView : public ComicView
{
public:
    DirtyRecordingView() : ComicView(nullptr, 72) {}
    void setNeedsDisplayInRect(const Rect& rect) override
    {
        // toAlignedRect rounds outwards, so a span from 10.2 to 20.6 covers pixels 10 to 21 and no
        // partly touched pixel is lost. Overlapping areas merge in the region and count once.
        dirty += convertRectToViewport(rect).toQRectF().toAlignedRect();
        ComicView::setNeedsDisplayInRect(rect);
    }
    // Grows with each request, including those made while the canvas is set up, and is not emptied
    // here; clear it before the step to be measured.
    QRegion dirty;
};

inline std::shared_ptr<StyleDef> makeStyle()
{
    auto style = std::make_shared<StyleDef>();
    // Defaults for every fragment go in first, so that the settings below override them. The
    // result is a fill and a stroke of width 3, with the shadow, reflection and 3D effects off.
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    style->setBoolValue(true, StyleFillEnabled);
    style->setIntValue(0, StyleFillType);
    style->setBoolValue(true, StyleStrokeEnabled);
    style->setIntValue(0, StyleStrokeType);
    style->setFloatValue(3, StyleStrokeWidth);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    return style;
}

// Lets queued work finish by turning both queues, the main-thread calls and Qt's events, 30 times
// with 4 ms pauses. That takes at least 120 ms, which gives other threads time to post results; it
// waits for a time and not for a condition.
inline void settle()
{
    for (int i = 0; i < 30; ++i) {
        MainThread::runPendingCalls();
        QCoreApplication::processEvents();
        QThread::msleep(4);
    }
}

// A canvas over sheets of 1242 x 810, the first with 30 elements; a viewport of 1280 x 860.
struct Canvas
{
    // With panelsPerSheet above 0 each sheet gets that many panels; with 0 only the first sheet is
    // filled, with 30 plain elements. A sheetCount of 0 leaves the canvas empty.
    explicit Canvas(int sheetCount, int panelsPerSheet = 0) : style(makeStyle())
    {
        document.comic.setDocument(&document);
        // The fixed seed repeats the same layout in each run of a program, so that timings can be
        // compared.
        QRandomGenerator random(31);
        for (int s = 0; s < sheetCount; ++s) {
            auto sheet = makeModelObject<Sheet>(Size(1242, 810), &document.comic, style);
            sheet->setLeftPage(std::make_shared<Page>());
            sheet->setInitialized(true);
            document.comic.addSheet(sheet);
            document.sheets.push_back(sheet);
            const Rect frame = sheet->frame();
            for (int p = 0; p < panelsPerSheet; ++p) {
                // Panels go five to a row, 240 apart across and 200 down. Panel 7 is in column 2
                // of row 1, so it starts 490 from the sheet's left edge and at y 210. Four rows
                // fit a height of 810, which makes 20 panels the most that stay on the sheet.
                const Rect panelFrame(frame.origin.x + float((p % 5) * 240 + 10), float((p / 5) * 200 + 10), 220, 180);
                auto panel = makeModelObject<Panel>(&document.comic, panelFrame, sheet.get(), style);
                panel->setInitialized(true);
                panel->setAngle(float(random.bounded(-8, 8)));
                sheet->addElement(panel);
            }
        }
        if (sheetCount > 0 && panelsPerSheet == 0) {
            const std::shared_ptr<Sheet>& sheet = document.sheets.front();
            const Rect frame = sheet->frame();
            for (int i = 0; i < 30; ++i) {
                // The upper bounds are exclusive, so the right edge reaches at most 1079 + 159 =
                // 1238 past the sheet's left edge and the bottom at most 679 + 119 = 798: upright
                // elements stay inside 1242 x 810.
                const Rect elementFrame(frame.origin.x + float(random.bounded(20, 1080)), float(random.bounded(20, 680)),
                                        float(random.bounded(60, 160)), float(random.bounded(40, 120)));
                auto element = makeModelObject<Element>(elementFrame, sheet.get(), style);
                element->setInitialized(true);
                // Set on the element itself, so that the fills differ although all elements are
                // made with the same style.
                element->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(
                                            float(random.bounded(256)) / 255, float(random.bounded(256)) / 255, 0.6f, 1)),
                                        StyleFillColor);
                // Of the 30 elements, 10 get a shadow and 8 are offered an angle; numbers 0, 12
                // and 24 get both, so the mix holds cheap and costly drawing.
                if (i % 3 == 0)
                    element->setBoolValue(true, StyleShadowEnabled);
                if (i % 4 == 0)
                    element->setAngle(float(random.bounded(-40, 40)));
                sheet->addElement(element);
                elements.push_back(element);
            }
        }
        view = std::make_unique<DirtyRecordingView>();
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        // Lets show() lay out the widget as usual without a window appearing. With the scroll bars
        // and frame off, the viewport gets the full 1280 x 860.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1280, 860);
        view->show();
        // The delegate and document.view are joined before awakeFromNib, so that both sides can
        // reach each other from then on. Sheets are announced before the elements that lie on
        // them.
        view->setDelegate(&document);
        document.view = view.get();
        view->awakeFromNib();
        view->comicDidAddSheets(document.sheets);
        view->comicDidAddElements(elements);
        // Work started by the set-up gets its time first, and what is left is then cancelled, so
        // that it does not run into the measurements.
        settle();
        for (const std::shared_ptr<Sheet>& sheet : document.sheets)
            sheet->cancelAllOperations();
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Canvas()
    {
        // The view goes first, while the document it uses as delegate still exists. The sheets
        // then stop their work, pending events are handled, and the comic lets go of the document
        // before the members are destroyed.
        view.reset();
        for (const std::shared_ptr<Sheet>& sheet : document.sheets) {
            sheet->cancelAllOperations();
            sheet->clean();
        }
        QCoreApplication::processEvents();
        document.comic.setDocument(nullptr);
    }

    void zoom(float scale)
    {
        document.comic.viewSettings()->setScale(scale);
        // The point is the middle of a 1242 x 810 area. Centring comes after the scale is set, so
        // that it works with the new zoom.
        view->scrollPointToCenter(Point(621, 405));
    }

    void repaint(const QRect& area)
    {
        // The target offset equals the area's corner, so pixels land in the image where they lie
        // in the viewport. DoNotOptimize then keeps the compiler from treating the result as
        // unused.
        view->viewport()->render(&image, area.topLeft(), QRegion(area));
        benchmark::DoNotOptimize(image.constBits());
    }

    // Declared first and therefore destroyed last, after the elements and the style that were used
    // with its comic.
    BenchDocument document;
    std::shared_ptr<StyleDef> style;
    std::vector<std::shared_ptr<Element>> elements;
    std::unique_ptr<ComicView> view;
    QImage image;
};

} // namespace CanvasBench

using namespace CanvasBench;
