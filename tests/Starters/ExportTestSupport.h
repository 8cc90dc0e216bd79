// Helpers of the export host's tests: a document whose pages each show a colour of their own on
// a canvas, and a plug-ins folder made of the test plug-ins.
#pragma once

#include "../Documents/DocumentCanvasSupport.h"
#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementTestSupport.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The colour of page n: distinct, mid-bright, so that a bloom brightens and a dimming darkens it.
inline QColor exportPageColour(int pageNumber)
{
    return QColor::fromHsv((pageNumber * 47) % 360, 160, 170);
}

struct ExportDocumentFixture
{
    explicit ExportDocumentFixture(int pages)
    {
        document = std::make_unique<ComicDocument>();
        comic = makeModelObject<Comic>();
        style = makeElementStyle();
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setIntValue(0, StyleCompositeMode);
        style->setBoolValue(false, StyleShadowEnabled);
        style->setBoolValue(false, StyleStrokeEnabled);
        for (int page = 1; page <= pages; ++page) {
            auto sheet = comic->newBlankOnePageSheet();
            sheet->setInitialized(true);
            comic->insertSheet(sheet, comic->countOfSheets());
            auto element = makeModelObject<Element>(sheet->frame(), sheet.get(), style);
            element->setInitialized(true);
            element->setValueForKey(QVariant::fromValue(Color::fromQColor(exportPageColour(page))), StyleFillColor);
            sheet->addElement(element);
            comic->addElement(element);
        }
        view = new ComicView(nullptr, 72);
        view->resize(500, 400);
        showComicOnCanvas(*document, comic, *view);
    }
    ~ExportDocumentFixture()
    {
        takeComicOffCanvas(*document, *comic);
        document.reset();
        delete view;
        comic.reset();
        runOnePass();
    }

    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> style;
    ComicView* view = nullptr;
};

// A plug-ins folder of links to the test plug-ins ("a.exporter" -> RecordingExporter, ...),
// made the application's while it lives.
class TestPlugInsFolder
{
public:
    // folder name -> test plug-in name, or "" for an empty folder, or "junk" for a folder holding
    // a file that is no library.
    explicit TestPlugInsFolder(const std::vector<std::pair<QString, QString>>& entries)
    {
        for (const auto& [folder, plugin] : entries) {
            const QString path = _dir.filePath(folder);
            if (plugin.isEmpty()) {
                QDir().mkpath(path);
            } else if (plugin == QStringLiteral("junk")) {
                QDir().mkpath(path);
                QFile junk(path + QStringLiteral("/libjunk.so"));
                if (junk.open(QIODevice::WriteOnly))
                    junk.write("no library");
            } else {
                QFile::link(QStringLiteral(FRAMBLY_TEST_PLUGINS_DIR "/") + plugin + QStringLiteral(".exporter"), path);
            }
        }
        setApplicationPlugInsPath(_dir.path());
    }
    ~TestPlugInsFolder() { setApplicationPlugInsPath(QString()); }
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};
