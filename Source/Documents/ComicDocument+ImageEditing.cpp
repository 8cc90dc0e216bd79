// The comic document's side of editing a photo in the image-editing mode: what the photo's
// editor asks of the document its comic belongs to.
#include "Documents/Alerts.h"
#include "Documents/ComicDocument.h"
#include "Nixel/ImageEditor.h"

using namespace Qt::StringLiterals;

namespace {

class ComicDocumentImageEditorHost final : public ImageEditorHost
{
public:
    void showNixelOverlay(DocumentServices* document) override
    {
        if (ComicDocument* comic = dynamic_cast<ComicDocument*>(document))
            comic->showNixelOverlay();
    }
    void hideNixelOverlay(DocumentServices* document) override
    {
        if (ComicDocument* comic = dynamic_cast<ComicDocument*>(document))
            comic->hideNixelOverlay();
    }
    void nixelDoneInRect(DocumentServices* document, const Rect& rect) override
    {
        if (ComicDocument* comic = dynamic_cast<ComicDocument*>(document))
            comic->nixelDoneInRect(rect);
    }
    QString filePathInTempFolder(DocumentServices* document, const QString& name) override
    {
        ComicDocument* comic = dynamic_cast<ComicDocument*>(document);
        return comic ? comic->filePathInTempFolder(name) : QString();
    }
    QString addImageResource(DocumentServices* document, const QUrl& fileURL) override
    {
        ComicDocument* comic = dynamic_cast<ComicDocument*>(document);
        return comic ? comic->addImageResource(fileURL) : QString();
    }
    void alert(DocumentServices*, const QString& messageKey, const QString& argument) override
    {
        Alerts::runWithKeys(messageKey, messageKey + u"Msg"_s, {argument}, {u"OK"_s});
    }
};

ComicDocumentImageEditorHost host;
// Photos' editors reach comic documents from the moment the library is loaded.
[[maybe_unused]] const bool registered = (ImageEditor::setHost(&host), true);

}  // namespace
