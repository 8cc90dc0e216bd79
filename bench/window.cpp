// The comic window: from asking for a comic to its first painted canvas. "BlankToFirstFrame" is
// a new comic from the blank template (what the application shows at launch), "HundredSheets..."
// a saved comic of 100 sheets of 30 elements each; "ReadOnly" reads the same files without a
// window, the reference the window's own cost is seen against.
#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QUrl>

#include "BenchmarkMain.h"
#include "WindowBenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

struct Files
{
    Files()
    {
        Alerts::setShared(&alerts);
        AppController::setComicChooserActions([] {}, [] {});
        blank = folder.path() + u"/Blank.fyntpl"_s;
        BlankTemplate::write(blank);
        ComicDocument document;
        document.openURL(QUrl::fromLocalFile(blank));
        document.waitForPictureRestore();
        Comic* comic = document.comic();
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        while (comic->countOfSheets() < 100) {
            auto sheet = comic->newBlankOnePageSheet();
            comic->insertSheet(sheet, comic->countOfSheets());
            const Point origin = sheet->frame().origin;
            for (int e = 0; e < 30; ++e) {
                auto element = makeModelObject<Element>(
                    Rect(origin.x + 20 + (e % 5) * 100, origin.y + 20 + (e / 5) * 120, 90, 110), sheet.get(), style);
                element->setInitialized(true);
                sheet->addElement(element);
                comic->addElement(element);
            }
        }
        hundred = folder.path() + u"/Hundred.fyn"_s;
        saved = document.writeToURL(QUrl::fromLocalFile(hundred), FYDocumentType);
        document.close();
    }
    ~Files() { Alerts::setShared(nullptr); }

    SilentAlerts alerts;
    QTemporaryDir folder;
    QString blank;
    QString hundred;
    bool saved = false;
};

Files* gFiles = nullptr;

void BM_BlankToFirstFrame(benchmark::State& state) { openToFirstFrame(state, gFiles->blank); }
void BM_BlankReadOnly(benchmark::State& state) { readOnly(state, gFiles->blank); }
void BM_HundredSheetsToFirstFrame(benchmark::State& state) { openToFirstFrame(state, gFiles->hundred); }
void BM_HundredSheetsReadOnly(benchmark::State& state) { readOnly(state, gFiles->hundred); }
BENCHMARK(BM_BlankToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BlankReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HundredSheetsToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_HundredSheetsReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    AppController::initialize();
    Files files;
    if (!files.saved)
        return 1;
    gFiles = &files;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gFiles = nullptr;
    return result;
}
