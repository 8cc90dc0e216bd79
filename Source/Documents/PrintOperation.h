// A print job of a comic: a canvas made only for the job (frame equal to its bounds, so the
// printout never depends on a window's zoom), one printed page per comic page, each page drawn
// at its own size in points, centred on the paper's printable area (scaled down only when it
// does not fit there), with the shared printing flag on while it draws.
//
// The printer is a QPrinter set up from the document's page layout and the print settings; it
// prints to a printer, or to a PDF file when the settings name one. Pages are drawn one after
// the other straight into the printer, so a job holds one page at a time.
//
// Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QVariantMap>

#include <memory>

class ComicView;
class ComicViewDelegate;
class QPainter;
class QWidget;

// Keys of a print-settings dictionary.
extern const QString PrintOutputFileKey;   // "OutputFile": a PDF file path, printing to it
extern const QString PrintCopiesKey;       // "Copies": number of copies
extern const QString PrintFirstPageKey;    // "FirstPage": 1-based, with "LastPage"
extern const QString PrintLastPageKey;     // "LastPage"
extern const QString PrintPrinterNameKey;  // "PrinterName"
extern const QString PrintJobNameKey;      // "JobName": the name the print queue shows

class PrintOperation
{
public:
    // Dots per inch of the printed output.
    static constexpr int kPrintResolution = 300;

    // The job for the delegate's comic on a fresh canvas whose frame and bounds are frame (the
    // window canvas's bounds; an empty frame takes the bounds the canvas lays out itself).
    PrintOperation(ComicViewDelegate* delegate, const Rect& frame, const QPageLayout& printInfo,
                   const QVariantMap& printSettings);
    ~PrintOperation();
    PrintOperation(const PrintOperation&) = delete;
    PrintOperation& operator=(const PrintOperation&) = delete;

    ComicView* view() const { return _view.get(); }
    QPrinter& printer() { return _printer; }
    QPageLayout printInfo() const { return _printInfo; }
    QVariantMap printSettings() const { return _printSettings; }

    // The comic's pages, 1 ... pageCount().
    int pageCount() const;

    // Shows the print dialog over the window first when showPrintPanel is true (a cancelled
    // dialog prints nothing and answers false), then prints. False (logged) when the printer
    // cannot start or there is nothing to print.
    bool runOperation(bool showPrintPanel = false, QWidget* window = nullptr);

    // The 1-based page drawn with the painter in points of the paper (origin at its top left
    // corner), centred on the printable area.
    void drawPage(QPainter& painter, int pageNumber);
    // Where the page goes on the paper, in points.
    Rect placementForPage(int pageNumber) const;
    // The page as a picture of the whole paper at the resolution (white paper). Null for an
    // unknown page.
    QImage imageForPage(int pageNumber, float dpi);

private:
    bool _print();

    std::unique_ptr<ComicView> _view;
    QPrinter _printer;
    QPageLayout _printInfo;
    QVariantMap _printSettings;
};
