// The style column of the document window: the selection's style values one fragment at a time,
// on five tabs (fill, stroke and shape; font and text; shadow and 3-D; reflection and blending;
// the element type's own fragment: picture or lettering). Editing a control gives the selected
// objects overrides of their style; each palette's update and revert, and the column's own for
// every fragment at once, move the overrides into the styles or drop them; "new style" makes a
// user style of the selection's look. Before any of these touches the styles, the column warns
// when the selection holds overrides the user cannot see.
//
// The column is the window's style-inspector pane. Main thread only.
#pragma once

#include "Palettes/PaletteManager.h"
#include "Documents/ComicWindow.h"
#include "Kit/DWTabView.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>

#include <memory>

class StylePaletteController;
class Stylesheet;
class StyledObject;
class UndoManager;

extern const QString StyleFragmentNone;  // "none"

class StyleManager : public PaletteManager, public WindowPaneController
{
    Q_OBJECT
    Q_PROPERTY(bool selectionHasOverrides READ selectionHasOverrides WRITE setSelectionHasOverrides NOTIFY selectionHasOverridesChanged)

public:
    // The tabs: their picture's name and their fragments, top-down.
    struct TabGroup
    {
        QString imageName;
        QStringList fragments;
    };
    static const std::vector<TabGroup>& tabGroups();
    // Every fragment the column knows, in the order it tears them down.
    static const QStringList& orderedPaletteTypes();
    // Fragments whose palette shows no enabled box.
    static const QStringList& fragmentsWithoutEnabledBox();

    // The column of the document, over the given container, adding new styles to the stylesheet.
    StyleManager(QWidget* containerView, ComicDocument* comicDoc, Stylesheet* stylesheet);
    // The same over any pair of selections of object lists (a test's), with the undo manager.
    StyleManager(QWidget* containerView, QItemSelectionModel* elementsController,
                 QItemSelectionModel* sheetsController, Stylesheet* stylesheet, UndoManager* undoManager);
    ~StyleManager() override;

    // Registers the column as the document window's style-inspector pane, and takes it back.
    static void registerPane();
    static void unregisterPane();

    PaletteFactory paletteControllerFactory() const override;
    QString paletteNameOfType(const QString& type) const override;

    // Builds the five tabs (the names are not used: the tabs say which palettes exist).
    void loadStylePalettes();
    void selectionChanged() override;

    // Update: the selection's overrides of the fragment (all fragments for an empty string)
    // become the values of the objects' styles. Revert: they are dropped. Each is one undo step.
    void updateStyleForFragment(const QString& fragment);
    void revertStyleForFragment(const QString& fragment);
    // A new user style holding the selection's look, given to every selected object.
    void newStyle();
    // Opens the font chooser for the selection, from the font control that asks.
    void showFontPalette(QWidget* fontWell);
    // The chooser's tab for the class shared by the selected elements: 0 for balloons and
    // captions, 2 for lettering, 4 otherwise.
    static int fontPaletteTabForClass(const QString& className);

    // What opens the font chooser; the default one is the shared font palette beside the well,
    // sending its choices through the document's font change.
    using FontPaletteOpener = std::function<void(StyleManager& column, QWidget* fontWell, int tab)>;
    static void setFontPaletteOpener(FontPaletteOpener opener);

    void objectChanged(Object* object) override;

    Stylesheet* stylesheet() const { return _stylesheet; }
    void setStylesheet(Stylesheet* stylesheet) { _stylesheet = stylesheet; }
    const QStringList& specificPaletteTypes() const { return _specificPaletteTypes; }
    bool selectionHasOverrides() const { return _selectionHasOverrides; }
    void setSelectionHasOverrides(bool overrides);

    DWTabView* tabView() const { return _tabView; }
    // The palette of a fragment; nil for a fragment without one.
    StylePaletteController* paletteForFragment(const QString& fragment) const;
    QAbstractButton* updateAllButton() const { return _updateAllButton; }
    QAbstractButton* revertAllButton() const { return _revertAllButton; }
    QAbstractButton* newStyleButton() const { return _newStyleButton; }

    // Whether some selected object overrides a key of a fragment that is not shown: for a
    // fragment, any other; for an empty string, any not common to all selected objects.
    bool _selectionHasHiddenOverridesForFragment(const QString& fragment) const;
    // Asks the user when there are hidden overrides and the warning is wanted.
    bool _okToProceedForFragment(const QString& fragment) const;
    void _resizeContainerToFit();

    bool eventFilter(QObject* watched, QEvent* event) override;

    void clean() override;

signals:
    void selectionHasOverridesChanged(bool overrides);

private:
    void _setUp(Stylesheet* stylesheet);
    void _buildManagerView();
    std::vector<StyledObject*> _selectedStyledObjects() const;
    void _refreshSelectionHasOverrides();
    void _restackSpecificTab();
    // Asks to proceed, then runs the action on every override of the fragment (all for an empty
    // one) of every selected object, as one undo step.
    void _changeOverrides(const QString& fragment, const std::function<void(StyledObject&, const QString&)>& action);

    QPointer<DWTabView> _tabView;
    QStringList _specificPaletteTypes;
    Stylesheet* _stylesheet = nullptr;
    bool _selectionHasOverrides = false;
    QPointer<QAbstractButton> _updateAllButton;
    QPointer<QAbstractButton> _revertAllButton;
    QPointer<QAbstractButton> _newStyleButton;
    bool _styleCleaned = false;
};
