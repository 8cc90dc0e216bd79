// What the document and its window ask of the pane controllers other parts of the program make
// (through ComicWindow::registerPaneFactory). A controller answers these by deriving from the
// interface of its pane; a pane without a controller, or with one that does not, gets the
// neutral answer written beside each call.
#pragma once

#include "Documents/ComicWindow.h"

#include <QRect>

// The template browser in the bottom bar.
class TemplateBrowserPane : public WindowPaneController
{
public:
    // The insert-pages menu (one item per template sheet) while the window is the active one.
    virtual void installInsertPagesMenu() {}
    virtual void uninstallInsertPagesMenu() {}
};

// The photo sources panel in the bottom bar.
class ImageSourcePane : public WindowPaneController
{
public:
    // Back to the photo browser (from the camera), once the window is no longer current.
    virtual void showPhotos() {}
};

// The style browser in the library, under the window's filter bar.
class StyleBrowserPane : public WindowPaneController
{
public:
    // The user chose the filter bar's item with that (unlocalized) title: "All Snippets",
    // "Captions", "Images", "Effects", "Panes", "Groups" or "SprayCan".
    virtual void filterBarChose(const QString& /*title*/) {}
};

// The selection inspector in the details pane.
class SelectionInspectorPane : public WindowPaneController
{
public:
    // The alignment chosen in the inspector: 3 left, 4 centre, 5 right ...
    virtual int horizontalAlignmentOption() const { return 3; }
    // ... and 0 top, 1 middle, 2 bottom.
    virtual int verticalAlignmentOption() const { return 0; }
};

// The particle burst that plays when a picture comes back from the image-editing mode.
class ParticleBurstPane : public WindowPaneController
{
public:
    // Plays one 2-second burst over the rectangle (screen coordinates).
    virtual void oneShotInRect(const QRect& screenRect) = 0;
};
