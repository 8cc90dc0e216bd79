#include "Documents/BlankTemplate.h"

#include "Documents/ComicDocument.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Comic.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool BlankTemplate::write(const QString& packagePath, bool stableDates, QString* error)
{
    if (stableDates) {
        Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{u"Jan  1 2026"_s, 1, u"1"_s, u"Frambly Nixel"_s});
    }
    bool written = false;
    {
        ComicDocument document;
        auto comic = makeModelObject<Comic>();
        document.setComic(comic);
        comic->setDocument(&document);
        comic->insertSheet(comic->newBlankOnePageSheet(), 0);
        // Written as a template: no link to a template of its own, no template thumbnails.
        comic->setIsTheme(true);
        comic->setIsPosingAsTheme(true);
        written = document.writeToURL(QUrl::fromLocalFile(packagePath), FYDocumentType, error);
        comic->setIsPosingAsTheme(false);
    }
    if (stableDates) {
        Comic::setRevisionDateForTesting(std::nullopt);
        DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt);
    }
    return written;
}
