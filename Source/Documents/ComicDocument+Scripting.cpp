// What scripts may ask of a comic window: the document-level commands, each running the menu
// action without the menu's validation. Scripts can therefore reach states the menus never
// allow (no sheet left, nothing selected), and every handler here copes with them.
#include "Documents/ComicDocument.h"

#include "Documents/AppController.h"
#include "Documents/ModelHooks.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

void ComicDocument::scripterSaysAddPage()
{
    addPage();
}

void ComicDocument::scripterSaysDeletePage()
{
    deletePage();
}

void ComicDocument::scripterSaysDeleteComicelement()
{
    delete_();
}

void ComicDocument::scripterSaysBringForward()
{
    bringForward();
}

void ComicDocument::scripterSaysBringToFront()
{
    bringToFront();
}

void ComicDocument::scripterSaysSendBackward()
{
    sendBackward();
}

void ComicDocument::scripterSaysSendToBack()
{
    sendToBack();
}

void ComicDocument::scripterSaysSelectAll()
{
    selectAllInDocument();
}

void ComicDocument::scripterSaysDeselectAll()
{
    deselectAll();
}

bool ComicDocument::scripterSaysSelectSheet(Sheet* sheet)
{
    // Only the sheets controller changes: editing goes on and the canvas stays where it is.
    if (!sheet || !_sheetsList || _sheetsList->indexOf(sheet) < 0) {
        logFailure(u"scripting: the sheet to select is not a sheet of \"%1\""_s.arg(displayName()));
        return false;
    }
    selectSheet(sheet);
    return true;
}

bool ComicDocument::scripterSaysSelectSheetAtIndex(qsizetype index)
{
    const qsizetype count = _comic ? _comic->countOfSheets() : 0;
    if (index < 0 || index >= count) {
        logFailure(u"scripting: there is no sheet %1 in \"%2\" (it has %3)"_s.arg(index).arg(displayName()).arg(count));
        return false;
    }
    return scripterSaysSelectSheet(_comic->sheetAtIndex(index).get());
}

bool ComicDocument::scripterSaysValidate()
{
    return _comic && ModelHooks::validateComic(*_comic);
}

QString ComicDocument::lastComponentOfFileName() const
{
    const QUrl url = fileURL();
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        return QFileInfo(url.toLocalFile()).fileName();
    return displayName();
}

ComicDocument::ObjectSpecifier ComicDocument::objectSpecifier() const
{
    return {u"orderedDocuments"_s, lastComponentOfFileName()};
}

ComicDocument* ComicDocument::documentForObjectSpecifier(const ObjectSpecifier& specifier)
{
    if (specifier.containerKey != u"orderedDocuments"_s)
        return nullptr;
    for (ComicDocument* document : AppController::sharedAppController().documents())
        if (document && document->lastComponentOfFileName() == specifier.name)
            return document;
    return nullptr;
}
