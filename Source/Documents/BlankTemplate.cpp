/*
 * Builds a one-page comic in memory, with or without a grid of panels, and saves it as a template
 * package through a short-lived ComicDocument. The plain variant passes an empty row list to the
 * other, which does all the work. With stableDates, static overrides for the revision date and the
 * archiver's attributes are set before the comic is made and cleared after the write, so other
 * saving must not run in between.
 */
#include "Documents/BlankTemplate.h"

#include "Documents/ComicDocument.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Comic.h"
#include "Model/ScriptableObject.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void addPanelRows(Comic& comic, Sheet& sheet, const std::vector<int>& rows)
{
    // An empty list must leave here: the unsigned size() - 1 below would wrap and the height would
    // be divided by zero.
    if (rows.empty())
        return;
    const auto style = comic.stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
    const Rect frame = sheet.frame();
    const float margin = 24, gutter = 12;
    // Two rows on a page 600 high: (600 - 48 - 12) / 2 = 270 each.
    const float rowHeight = (frame.size.height - 2 * margin - gutter * float(rows.size() - 1)) / float(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        // A count of zero or less still gives one panel across the row.
        const int columns = std::max(1, rows[r]);
        const float width = (frame.size.width - 2 * margin - gutter * float(columns - 1)) / float(columns);
        for (int c = 0; c < columns; ++c) {
            const Rect rect(frame.origin.x + margin + float(c) * (width + gutter),
                            frame.origin.y + margin + float(r) * (rowHeight + gutter), width, rowHeight);
            auto panel = makeModelObject<Panel>(rect, &sheet, style);
            sheet.addElement(panel);
            comic.addElement(panel);
        }
    }
}

} // namespace

bool BlankTemplate::write(const QString& packagePath, bool stableDates, QString* error)
{
    return writeWithPanels(packagePath, {}, stableDates, error);
}

bool BlankTemplate::writeWithPanels(const QString& packagePath, const std::vector<int>& rows, bool stableDates,
                                    QString* error)
{
    if (stableDates) {
        Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
        DWXMLArchiver::setDocumentAttributesForTesting(
            DWXMLArchiver::DocumentAttributes{u"Jan  1 2026"_s, 1, u"1"_s, u"Frambly Nixel"_s});
    }
    // Kept outside the block so the result outlives the document, which is gone before the
    // overrides are lifted.
    bool written = false;
    {
        ComicDocument document;
        auto comic = makeModelObject<Comic>();
        document.setComic(comic);
        comic->setDocument(&document);
        auto sheet = comic->newBlankOnePageSheet();
        comic->insertSheet(sheet, 0);
        addPanelRows(*comic, *sheet, rows);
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
