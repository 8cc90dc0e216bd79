// The canvas editor of a photo: the element editor with one more button beside the top-right
// resize handle, which opens the photo in the image-editing mode. Done writes the edit as an
// image-editing package (a first edit into a new package in the comic's temporary folder, a
// re-edit over its own package), points the photo at it and sparkles; Cancel changes nothing.
// A write that fails or is cancelled leaves the photo and any earlier package exactly as they
// were and tells the user.
//
// A vector picture (a PDF page) has no button and cannot be opened.
//
// Main thread only.
#pragma once

#include "Canvas/ElementEditor.h"
#include "Nixel/Nixel.h"

#include <functional>
#include <memory>

class DocumentServices;
class DWImage;
class DWSound;
class IFDocument;
class Image;

// What the editor asks of the document of its photo's comic; the comic document registers
// its answers (not owned).
class ImageEditorHost
{
public:
    virtual ~ImageEditorHost() = default;
    // Dims the comic's window while the editing window is up, and takes the dimming away.
    virtual void showNixelOverlay(DocumentServices* document) = 0;
    virtual void hideNixelOverlay(DocumentServices* document) = 0;
    // The sparkle over the rectangle (canvas coordinates) when an edit is done.
    virtual void nixelDoneInRect(DocumentServices* document, const Rect& rect) = 0;
    // A free path in the document's temporary folder for a file of that name; empty if none.
    virtual QString filePathInTempFolder(DocumentServices* document, const QString& name) = 0;
    // A new picture resource for the file; its uuid, empty when refused.
    virtual QString addImageResource(DocumentServices* document, const QUrl& fileURL) = 0;
    // Tells the user (messageKey names the message; the argument goes into it).
    virtual void alert(DocumentServices* document, const QString& messageKey, const QString& argument) = 0;
};

class ImageEditor : public ElementEditor, public Nixel
{
    Q_OBJECT

public:
    static constexpr int32_t kNixelHandle = fourCharCode("hnxl");
    static constexpr int kNixelHandleLevel = 4;
    // Screen points between the top-right resize handle and the button, on each axis.
    static constexpr float kNixelButtonOffset = 7.0f;
    // The name of a first edit's package in the comic's temporary folder.
    static const QString kNixelPackageName;  // "nixel.nixel"

    explicit ImageEditor(Element* element);
    ~ImageEditor() override;

    // Photos made or read from now on get this editor.
    static void registerEditor();

    Image* imageElement() const;
    // The photo's picture.
    std::shared_ptr<DWImage> image() const;

    // A bitmap or an image-editing package; not a vector picture.
    Q_INVOKABLE bool canOpenInNixel() const;
    // Runs the image-editing mode on the photo's picture; false when it cannot be edited or
    // could not be read (the user is told).
    Q_INVOKABLE bool openInNixel();

    void nixelDone(IFDocument* document) override;
    void nixelCancelled(IFDocument* document) override;

    Rect _rectForHandle(const EditorHandle* handle) const override;
    Rect calcRedrawRect() const override;
    void drawHandles(QPainter& painter) override;

    static ImageEditorHost* host();
    static void setHost(ImageEditorHost* host);

    static DWSound* nixelDoneSound();
    static DWSound* nixelCancelSound();
    // Tests replace the two sounds (nullptr restores the shared ones) and the modal run (the
    // runner gets the document and this editor; an empty function restores the window's run).
    static void setSoundsForTesting(std::shared_ptr<DWSound> done, std::shared_ptr<DWSound> cancel);
    using ModalRunner = std::function<void(IFDocument& document, ImageEditor& editor)>;
    static void setModalRunnerForTesting(ModalRunner runner);

private:
    void _addNixelHandle();
    void _drawNixelHandle(QPainter& painter);
    DocumentServices* _documentServices() const;
    void _alert(const QString& key, const QString& argument) const;
};
