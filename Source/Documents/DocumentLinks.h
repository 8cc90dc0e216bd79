// The pieces of a comic window that the document drives besides the canvas itself, each as the
// few calls the document makes of it. The document owns none of them; the window hands them in
// and takes them away again (a null link means the piece is not there).
//
//   EditorLink       what the selection does to an editor: its editing state, the notice that
//                    it is being replaced, removal of its element, its bounds on the canvas,
//                    its view, its frame, its teardown, and aligning or spreading a selection.
//                    The default reaches every editor that is a canvas Editor; tests put a
//                    recording one in.
//   ExtrasLink       the style browser, told of every change of the comic's extras.
//   DelayedCalls     one-shot calls later on the main loop, cancellable by target and action;
//                    the default is DelayedPerform, tests put a clock of their own in.
//   SprayCanLink     the style browser's spray can while spray-can mode is on.
//   CarrouselLink    the style and resource carrousels and the shared resource palette.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct CanvasEvent;
class ComicView;
class Element;
class Object;
class QPainter;
class QWidget;
class Stylesheet;
class EditorServices;
class Part;
class Sheet;
class StyledObject;

// What align and spread ask of the editor of several elements.
enum class ArrangeCommand { AlignVertically, AlignHorizontally, SpreadHorizontally, SpreadVertically };

class EditorLink
{
public:
    virtual ~EditorLink() = default;

    // 0 idle, 1 revealing, 2 editing.
    virtual void setEditingState(EditorServices& editor, int state);
    virtual int editingState(EditorServices& editor);
    virtual void editorWillBeReplaced(EditorServices& editor);
    // The element leaves the comic: the editor drops its editing state, tracking area and view.
    virtual void comicWillRemoveElement(EditorServices& editor);
    // The editor's redraw rectangle about its centre, in canvas coordinates.
    virtual Rect canvasBounds(EditorServices& editor);
    virtual void setView(EditorServices& editor, ComicView* view);
    virtual void updateFrameFromContents(EditorServices& editor);
    // Whether the picture the editor edits can open in the image-editing mode.
    virtual bool canOpenInNixel(EditorServices& editor);
    // Once, when a multi-editor is left.
    virtual void clean(EditorServices& editor);
    // Aligns or spreads the elements of the editor of several elements by an alignment code
    // (0 top, 1 middle, 2 bottom, 3 left, 4 centre, 5 right); nothing for any other editor.
    virtual void arrange(EditorServices& editor, ArrangeCommand command, int option);
    // What the element commands ask of a compound element's editor, a lettering's editor and a
    // picture's editor. The part selection reaches the canvas's compound editor; the font size
    // step and the image editing reach any editor that declares the invokable
    // changeFontSize(int) or openInNixel(); other editors answer nil and ignore the calls.
    virtual Part* selectedPart(EditorServices& editor);
    virtual void setSelectedPart(EditorServices& editor, Part* part);
    // 3 one step bigger, 4 one step smaller.
    virtual void changeFontSize(EditorServices& editor, int step);
    virtual void openInNixel(EditorServices& editor);
};

class ExtrasLink
{
public:
    virtual ~ExtrasLink() = default;
    virtual void comicWillAddExtra(StyledObject* extra) = 0;
    virtual void comicDidAddExtra(StyledObject* extra) = 0;
    virtual void comicWillRemoveExtra(StyledObject* extra) = 0;
    virtual void comicDidRemoveExtra(StyledObject* extra) = 0;
};

class DelayedCalls
{
public:
    virtual ~DelayedCalls() = default;
    virtual void performAfterDelay(const void* target, const QString& action, double delaySeconds,
                                   std::function<void()> call);
    virtual void cancelPreviousPerformRequests(const void* target, const QString& action);
};

class SprayCanLink
{
public:
    virtual ~SprayCanLink() = default;
    virtual void stopSpraying() = 0;
    virtual void startSpraying() = 0;
    // Sprays the selected can on the sheet while the button is held (a drag session of the
    // view); canvas point.
    virtual void processMouseDown(Point point, Sheet* sheet, ComicView* view, const CanvasEvent& event) = 0;
    // The spray canvas over the rectangle (canvas coordinates).
    virtual void drawCanvasInRect(QPainter& painter, const Rect& rect) = 0;
    virtual void addCursorRectsInView(ComicView* view) = 0;
};

class CarrouselLink
{
public:
    virtual ~CarrouselLink() = default;
    // A carrousel window ready to show, or nil when there is none for the object.
    virtual QWidget* styleCarrouselForObject(StyledObject* object, Stylesheet* stylesheet) = 0;
    virtual QWidget* resourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                                 const QString& resourcesType) = 0;
    // The shared palette for the type, its current resource bound to the object's key path,
    // shown around the rectangle (window coordinates) of the window.
    virtual void showResourcePalette(Object* object, const QString& keyPath, const QString& resourcesType,
                                     const Rect& rect, QWidget* window) = 0;
    // An element or sheet left the comic (deleted, by undo or a script): a carrousel open on it
    // closes without writing.
    virtual void comicDidRemoveObject(StyledObject* /*object*/) {}
};
