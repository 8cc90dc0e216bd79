#include "Documents/PrintOperation.h"

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Platform/Core/Log.h"

#include <QPainter>
#include <QPrintDialog>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString PrintOutputFileKey = u"OutputFile"_s;
const QString PrintCopiesKey = u"Copies"_s;
const QString PrintFirstPageKey = u"FirstPage"_s;
const QString PrintLastPageKey = u"LastPage"_s;
const QString PrintPrinterNameKey = u"PrinterName"_s;
const QString PrintJobNameKey = u"JobName"_s;

PrintOperation::PrintOperation(ComicViewDelegate* delegate, const Rect& frame, const QPageLayout& printInfo,
                               const QVariantMap& printSettings)
    : _view(std::make_unique<ComicView>(nullptr, 72.0f)),
      _printer(QPrinter::HighResolution),
      _printInfo(printInfo),
      _printSettings(printSettings)
{
    _view->setDelegate(delegate);
    // The job's canvas draws at a scale of 1 between frame and bounds, whatever the window shows.
    if (IsEmptyRect(frame))
        _view->adjustBoundsIfNeeded();
    else
        _view->setBounds(frame);

    const QString printerName = _printSettings.value(PrintPrinterNameKey).toString();
    if (!printerName.isEmpty())
        _printer.setPrinterName(printerName);
    const QString outputFile = _printSettings.value(PrintOutputFileKey).toString();
    if (!outputFile.isEmpty()) {
        _printer.setOutputFormat(QPrinter::PdfFormat);
        _printer.setOutputFileName(outputFile);
    }
    if (_printInfo.isValid() && !_printer.setPageLayout(_printInfo))
        logFailure(u"PrintOperation: the printer refused the page layout"_s);
    // The pages are placed on the paper by the job itself.
    _printer.setFullPage(true);
    // Pictures and effects are rendered at the printer's resolution: 300 dpi prints them sharp
    // without rendering each page at the 1200 dpi of a high-resolution printer.
    _printer.setResolution(kPrintResolution);
    const int copies = _printSettings.value(PrintCopiesKey, 1).toInt();
    if (copies > 1)
        _printer.setCopyCount(copies);
    const QString jobName = _printSettings.value(PrintJobNameKey).toString();
    if (!jobName.isEmpty())
        _printer.setDocName(jobName);
    const int first = _printSettings.value(PrintFirstPageKey, 0).toInt();
    const int last = _printSettings.value(PrintLastPageKey, 0).toInt();
    if (first > 0 && last >= first) {
        _printer.setPrintRange(QPrinter::PageRange);
        _printer.setFromTo(first, last);
    }
}

PrintOperation::~PrintOperation()
{
    _view->stopObservingDelegate();
}

int PrintOperation::pageCount() const
{
    int location = 0;
    int length = 0;
    if (!_view->knowsPageRange(&location, &length))
        return 0;
    return length;
}

bool PrintOperation::runOperation(bool showPrintPanel, QWidget* window)
{
    if (pageCount() < 1) {
        logFailure(u"PrintOperation: the comic has no pages to print"_s);
        return false;
    }
    if (showPrintPanel) {
        QPrintDialog dialog(&_printer, window);
        dialog.setMinMax(1, pageCount());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // The dialog may have changed the printer's page set-up; the job still places pages itself.
        _printer.setFullPage(true);
    }
    return _print();
}

bool PrintOperation::_print()
{
    int first = 1;
    int last = pageCount();
    if (_printer.printRange() == QPrinter::PageRange && _printer.fromPage() > 0) {
        first = std::max(first, _printer.fromPage());
        last = std::min(last, std::max(_printer.toPage(), first));
    }
    if (first > last) {
        logFailure(u"PrintOperation: no page in the range %1 to %2"_s.arg(first).arg(last));
        return false;
    }
    QPainter painter;
    if (!painter.begin(&_printer)) {
        logFailure(u"PrintOperation: the printer could not start"_s);
        return false;
    }
    const qreal unitsPerPoint = qreal(_printer.resolution()) / 72.0;
    for (int page = first; page <= last; ++page) {
        if (page > first && !_printer.newPage()) {
            logFailure(u"PrintOperation: the printer refused page %1"_s.arg(page));
            painter.end();
            return false;
        }
        painter.save();
        painter.scale(unitsPerPoint, unitsPerPoint);
        drawPage(painter, page);
        painter.restore();
    }
    return painter.end();
}

Rect PrintOperation::placementForPage(int pageNumber) const
{
    const Rect page = _view->rectForPage(pageNumber);
    if (IsEmptyRect(page))
        return ZeroRect;
    const QPageLayout layout = _printer.pageLayout();
    QRectF area = layout.paintRect(QPageLayout::Point);
    if (area.isEmpty())
        area = layout.fullRect(QPageLayout::Point);
    // Pages larger than the printable area shrink to fit it; others print at their own size.
    const qreal scale = std::min({1.0, area.width() / qreal(page.size.width), area.height() / qreal(page.size.height)});
    const qreal width = qreal(page.size.width) * scale;
    const qreal height = qreal(page.size.height) * scale;
    return Rect(float(area.center().x() - width / 2), float(area.center().y() - height / 2), float(width),
                float(height));
}

void PrintOperation::drawPage(QPainter& painter, int pageNumber)
{
    const Rect page = _view->rectForPage(pageNumber);
    const Rect placement = placementForPage(pageNumber);
    if (IsEmptyRect(page) || IsEmptyRect(placement))
        return;
    painter.save();
    painter.translate(qreal(placement.origin.x), qreal(placement.origin.y));
    painter.scale(qreal(placement.size.width) / qreal(page.size.width),
                  qreal(placement.size.height) / qreal(page.size.height));
    painter.setClipRect(QRectF(0, 0, qreal(page.size.width), qreal(page.size.height)), Qt::IntersectClip);
    _view->printPage(painter, pageNumber);
    painter.restore();
}

QImage PrintOperation::imageForPage(int pageNumber, float dpi)
{
    if (pageNumber < 1 || pageNumber > pageCount() || !(dpi > 0))
        return {};
    const QRectF paper = _printer.pageLayout().fullRect(QPageLayout::Point);
    const qreal unitsPerPoint = qreal(dpi) / 72.0;
    QImage image(qMax(1, qRound(paper.width() * unitsPerPoint)), qMax(1, qRound(paper.height() * unitsPerPoint)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(unitsPerPoint, unitsPerPoint);
    drawPage(painter, pageNumber);
    painter.end();
    return image;
}
