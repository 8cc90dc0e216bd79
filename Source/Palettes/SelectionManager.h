// The selection column of the document window: one palette chosen by what is selected (nothing,
// one object of a class, several objects), stacked below the column's header, and the
// alignment choice that the document's align and spread commands read. The column also keeps
// the divider above it: dragged to within 100 points of the bottom, the column collapses.
//
// It is the window's selection-inspector pane (registerPane makes the window build one per
// document window).
//
// Main thread only.
#pragma once

#include "Documents/PaneSplitView.h"
#include "Documents/WindowPaneServices.h"
#include "Palettes/PaletteManager.h"

#include <QPointer>

class QScrollArea;

extern const QString SelectionPaletteNone;        // "SelectionPaletteNone"
extern const QString SelectionPaletteMultiple;    // "SelectionPaletteMultiple"
extern const QString SelectionPaletteMultiSheet;  // "SelectionPaletteMultiSheet"
extern const QString SelectionPaletteGroup;       // "SelectionPaletteGroup"
extern const QString SelectionPaletteElement;     // "SelectionPaletteElement"
extern const QString SelectionPaletteImage;       // "SelectionPaletteImage"
extern const QString SelectionPaletteSheet;       // "SelectionPaletteSheet"
extern const QString SelectionPaletteLettering;   // "SelectionPaletteLettering"

class SelectionManager : public PaletteManager, public SelectionInspectorPane, public PaneSplitDelegate
{
    Q_OBJECT
    Q_PROPERTY(int alignOptions READ alignOptions WRITE setAlignOptions NOTIFY alignOptionsChanged)

public:
    // Within this many points of the split view's bottom the divider collapses the column.
    static constexpr int kCollapseDistance = 100;

    // The column of the document in the view (not owned); becomes the delegate of the split
    // view around the view, if any.
    SelectionManager(QWidget* containerView, ComicDocument* comicDoc);
    // The same over any pair of selections (tests); the document's commands are then absent.
    SelectionManager(QWidget* containerView, QItemSelectionModel* elementsController,
                     QItemSelectionModel* sheetsController, UndoManager* undoManager = nullptr);
    ~SelectionManager() override;

    // Makes the window build the column in its selection-inspector pane.
    static void registerPane();
    static void unregisterPane();

    PaletteFactory paletteControllerFactory() const override;
    QString paletteNameOfType(const QString& type) const override;
    QStringList orderedPaletteNames() const override;

    // The chosen cell of the 3 × 3 alignment grid: 0 the centre; 1, 2, 3 the top row; 4 and 5
    // the middle row's left and right; 6, 7, 8 the bottom row.
    int alignOptions() const { return _alignOptions; }
    void setAlignOptions(int alignOptions);
    // 3 left, 4 centre, 5 right; 0 top, 1 middle, 2 bottom (a cell outside the grid: centre
    // and middle).
    int horizontalAlignmentOption() const override;
    int verticalAlignmentOption() const override;
    static int horizontalAlignmentOptionForCell(int cell);
    static int verticalAlignmentOptionForCell(int cell);

    // The divider at the proposed position, or at the bottom (collapsing the column) when it
    // comes within kCollapseDistance of it.
    static int constrainSplitPosition(const PaneSplitView& splitView, int proposed);

    // The object leaves the document's selection (an element through the document's selection
    // rules, so its editor follows); nothing for an object that is not selected.
    void deselectObject(Object* object);
    // The object becomes the document's whole selection.
    void selectOnlyObject(Object* object);

    // The first palette whose form holds the view or lies inside it; nil when none.
    PaletteController* _paletteControllerForView(QWidget* view) const;

    // The palettes first, then the header, then the column's own teardown.
    void clean() override;

    // ---- The split view around the column ----

    int constrainMinCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    int constrainMaxCoordinate(PaneSplitView& splitView, int proposed, int divider) override;
    bool canCollapseSubview(PaneSplitView& splitView, QWidget* subview) override;
    bool shouldCollapseSubviewForDoubleClick(PaneSplitView&, QWidget*, int) override { return true; }
    void resizeSubviews(PaneSplitView& splitView, const QList<int>& oldSizes, int oldExtent) override;

signals:
    void alignOptionsChanged(int alignOptions);

private:
    void _setUp();

    int _alignOptions = 0;
    // The split view whose delegate the column became, and the delegate it had before, which
    // still answers for the other dividers and the layout.
    QPointer<PaneSplitView> _splitView;
    PaneSplitDelegate* _previousSplitDelegate = nullptr;
    bool _cleaned = false;
};
