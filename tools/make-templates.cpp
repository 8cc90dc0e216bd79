// Writes the templates the application ships through the document's own package writer.
// Usage: make-templates <folder>   (the repository keeps Resources/Templates/)
// Each category is a folder of ".fyntpl" packages: "Basic" holds the blank template new comics
// start from; "Photo Pages" holds pages of panels for the quick comic.
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Comic.h"
#include "Model/Panel.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/Application.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A page of panels: the number of panels in each row, top to bottom.
struct PanelPage
{
    QString name;
    std::vector<int> rows;
};

bool writePanelTemplate(const QString& path, const PanelPage& page, QString* error)
{
    Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
    DWXMLArchiver::setDocumentAttributesForTesting(
        DWXMLArchiver::DocumentAttributes{u"Jan  1 2026"_s, 1, u"1"_s, u"Frambly Nixel"_s});
    bool written = false;
    {
        ComicDocument document;
        auto comic = makeModelObject<Comic>();
        document.setComic(comic);
        comic->setDocument(&document);
        auto sheet = comic->newBlankOnePageSheet();
        comic->insertSheet(sheet, 0);
        const auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
        const Rect frame = sheet->frame();
        const float margin = 24, gutter = 12;
        const float rowHeight = (frame.size.height - 2 * margin - gutter * float(page.rows.size() - 1))
                                / float(page.rows.size());
        for (size_t r = 0; r < page.rows.size(); ++r) {
            const int columns = page.rows[r];
            const float width = (frame.size.width - 2 * margin - gutter * float(columns - 1)) / float(columns);
            for (int c = 0; c < columns; ++c) {
                const Rect rect(frame.origin.x + margin + float(c) * (width + gutter),
                                frame.origin.y + margin + float(r) * (rowHeight + gutter), width, rowHeight);
                auto panel = makeModelObject<Panel>(rect, sheet.get(), style);
                sheet->addElement(panel);
                comic->addElement(panel);
            }
        }
        comic->setIsTheme(true);
        comic->setIsPosingAsTheme(true);
        written = document.writeToURL(QUrl::fromLocalFile(path), FYDocumentType, error);
        comic->setIsPosingAsTheme(false);
    }
    Comic::setRevisionDateForTesting(std::nullopt);
    DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt);
    return written;
}

bool replace(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !QFileInfo::exists(path) || QDir(path).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    Application app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-templates <folder>\n");
        return 2;
    }
    const QString folder = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QString error;
    const QString blank = folder + u"/Basic/Blank.fyntpl"_s;
    if (!replace(blank) || !BlankTemplate::write(blank, true, &error)) {
        std::fprintf(stderr, "make-templates: %s: %s\n", qPrintable(blank), qPrintable(error));
        return 1;
    }
    const std::vector<PanelPage> pages{
        {u"Three Strips"_s, {1, 1, 1}},
        {u"Four Panels"_s, {2, 2}},
        {u"Big Top"_s, {1, 2}},
        {u"Six Panels"_s, {2, 2, 2}},
    };
    for (const PanelPage& page : pages) {
        const QString path = folder + u"/Photo Pages/"_s + page.name + u".fyntpl"_s;
        if (!replace(path) || !writePanelTemplate(path, page, &error)) {
            std::fprintf(stderr, "make-templates: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
