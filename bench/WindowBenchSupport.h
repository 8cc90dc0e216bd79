// The pieces of the benchmarks that open comics into their windows: alerts answered silently,
// a watcher of a widget's paints, and the two measures of opening a saved comic, to its first
// painted canvas and read without a window.
#pragma once

#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <memory>

class SilentAlerts : public Alerts
{
public:
    int runAlert(const AlertRequest&) override { return 0; }
};

// Counts the paints of the widgets it filters.
class PaintWatcher : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// From asking the application for the comic to its first painted canvas; the pictures' restore
// and the quit after it are not timed.
inline void openToFirstFrame(benchmark::State& state, const QString& path)
{
    AppController& app = AppController::sharedAppController();
    for (auto _ : state) {
        ComicDocument* document = app.openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true);
        if (!document) {
            state.SkipWithError("the open failed");
            break;
        }
        PaintWatcher watcher;
        ComicWindow* window = app.windowForDocument(document);
        window->comicView()->viewport()->installEventFilter(&watcher);
        window->comicView()->viewport()->repaint();
        while (!watcher.paints)
            QCoreApplication::processEvents();
        state.PauseTiming();
        window->comicView()->viewport()->removeEventFilter(&watcher);
        document->waitForPictureRestore();
        app.terminate(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The same comic read into a document without a window: the reference of the window's own cost.
inline void readOnly(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        auto document = std::make_unique<ComicDocument>();
        if (!document->openURL(QUrl::fromLocalFile(path)))
            state.SkipWithError("the open failed");
        state.PauseTiming();
        document->waitForPictureRestore();
        document->close();
        document.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
