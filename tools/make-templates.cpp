// Writes the templates the application ships through the document's own package writer.
// Usage: make-templates <folder>   (the repository keeps Resources/Templates/)
// Each category is a folder of ".fyntpl" packages: "Basic" holds the blank template new comics
// start from; "Photo Pages" holds pages of panels for the quick comic.
#include "Documents/BlankTemplate.h"
#include "Platform/Runtime/Application.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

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
    // The panels in each row of the page, top to bottom.
    const std::vector<std::pair<QString, std::vector<int>>> templates{
        {u"Basic/Blank"_s, {}},
        {u"Photo Pages/Three Strips"_s, {1, 1, 1}},
        {u"Photo Pages/Four Panels"_s, {2, 2}},
        {u"Photo Pages/Big Top"_s, {1, 2}},
        {u"Photo Pages/Six Panels"_s, {2, 2, 2}},
    };
    for (const auto& [name, rows] : templates) {
        const QString path = folder + u'/' + name + u".fyntpl"_s;
        QString error;
        if (!replace(path) || !BlankTemplate::writeWithPanels(path, rows, true, &error)) {
            std::fprintf(stderr, "make-templates: %s: %s\n", qPrintable(path), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
