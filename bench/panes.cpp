// The window's sliding panes: one animation frame of the details pane and of the bottom bar (the
// pane moved by a step and the window painted), against a full repaint of the canvas, which no
// slide frame may cost.
#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "BenchmarkMain.h"
#include "WindowBenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

struct Window
{
    Window()
    {
        Alerts::setShared(&alerts);
        AppController::setComicChooserActions([] {}, [] {});
        const QString blank = folder.path() + u"/Blank.fyntpl"_s;
        BlankTemplate::write(blank);
        document.openURL(QUrl::fromLocalFile(blank));
        document.waitForPictureRestore();
        window = std::make_unique<ComicWindow>(&document);
        window->resize(1400, 900);
        window->windowControllerDidLoadNib();
        window->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    ~Window()
    {
        window->close();
        window.reset();
        document.close();
        Alerts::setShared(nullptr);
    }
    // Made on first use and closed by main while the application still stands: a window torn
    // down after it (as a function's static would be) finds its fonts and styles gone.
    static std::unique_ptr<Window>& instance()
    {
        static std::unique_ptr<Window> window;
        return window;
    }
    static Window& shared()
    {
        if (!instance())
            instance() = std::make_unique<Window>();
        return *instance();
    }

    SilentAlerts alerts;
    QTemporaryDir folder;
    ComicDocument document;
    std::unique_ptr<ComicWindow> window;
};

void paintPending()
{
    QCoreApplication::processEvents();
}

void DetailsSlideFrame(benchmark::State& state)
{
    Window& w = Window::shared();
    QWidget* details = w.window->detailsView();
    details->resize(220, w.window->centralWidget()->height());
    details->show();
    details->raise();
    int x = -220;
    for (auto _ : state) {
        x = x >= 0 ? -220 : x + 15;
        details->move(x, 0);
        paintPending();
    }
    details->hide();
    paintPending();
}

void BottomBarSlideFrame(benchmark::State& state)
{
    Window& w = Window::shared();
    QWidget* bar = w.window->bottomBar();
    const int h = w.window->centralWidget()->height();
    int y = h;
    for (auto _ : state) {
        y = y <= h - ComicWindow::kBottomBarHeight ? h : y - 10;
        bar->move(0, y);
        paintPending();
    }
    bar->move(0, h);
    paintPending();
}

// The reference: the whole canvas painted once.
void CanvasFullRepaint(benchmark::State& state)
{
    Window& w = Window::shared();
    QWidget* viewport = w.window->comicView()->viewport();
    for (auto _ : state) {
        viewport->update();
        paintPending();
    }
}

}

BENCHMARK(CanvasFullRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(DetailsSlideFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BottomBarSlideFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    const int status = runBenchmarks(argc, argv, true);
    Window::instance().reset();
    return status;
}
