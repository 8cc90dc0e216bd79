/*
 * Builds real comics and feeds the strip synthetic mouse and drag events, so its tests run without
 * a window system. Calls from the strip arrive at the document, which logs them in calls and
 * passes them on to the comic. News of added and removed sheets travels back through the comicDid
 * methods, and selections through the item model that mirrors the sheets as rows. The fixture ties
 * the two together and turns strip points into viewport events, sent synchronously so that a test
 * can check the outcome on its next line.
 */
#include "OverviewTestSupport.h"

#include "Foundation/DWImage.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Canvas/SheetLayer.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

FakeStripDocument::FakeStripDocument()
{
    // Date and archive attributes are pinned before the comic exists, so nothing made with it
    // picks up the real time or build.
    Comic::setRevisionDateForTesting(u"2026-01-02 03:04:05 +0000"_s);
    DWXMLArchiver::setDocumentAttributesForTesting(
        DWXMLArchiver::DocumentAttributes{u"Jan  2 2026"_s, 1, u"1"_s, u"test"_s});
    comic = makeModelObject<Comic>();
    comic->setDocument(this);
}

FakeStripDocument::~FakeStripDocument()
{
    // Pending sheet work is cancelled before the comic is taken apart, and the event pass at the
    // end runs what is still queued while this object is alive.
    for (const std::shared_ptr<Sheet>& sheet : comic->sheets())
        sheet->cancelAllOperations();
    comic->clean();
    comic->setDocument(nullptr);
    comic.reset();
    QCoreApplication::processEvents();
    Comic::setRevisionDateForTesting(std::nullopt);
    DWXMLArchiver::setDocumentAttributesForTesting(std::nullopt);
}

std::shared_ptr<Sheet> FakeStripDocument::addSheet()
{
    std::shared_ptr<Sheet> sheet = comic->newBlankOnePageSheet();
    // Set before the insertion, so the sheet is already in this state when the comic announces it.
    sheet->setRestoringImages(true);
    comic->insertSheet(sheet, comic->countOfSheets());
    return sheet;
}

std::shared_ptr<Sheet> FakeStripDocument::addSpread()
{
    std::shared_ptr<Sheet> sheet = comic->newBlankTwoPageSheet();
    sheet->setRestoringImages(true);
    comic->insertSheet(sheet, comic->countOfSheets());
    return sheet;
}

std::shared_ptr<DWImage> solidImage(Size size, const QColor& colour)
{
    auto image = std::make_shared<DWImage>(size);
    // With no painter the image is returned unpainted; unlockFocus() pairs only with a lockFocus()
    // that succeeded.
    if (QPainter* painter = image->lockFocus()) {
        painter->fillRect(QRectF(0, 0, qreal(size.width), qreal(size.height)), colour);
        image->unlockFocus();
    }
    return image;
}

void FakeStripDocument::setContents(Sheet& sheet, const QColor& colour)
{
    sheet.setFrameContentsCache(solidImage(sheet.size(), colour));
}

QByteArray FakeStripDocument::xml() const
{
    // The archive stamps the current revision with the time; a fixed date keeps two archives
    // taken on either side of a second's turn comparable.
    Comic::setRevisionDateForTesting(u"2026-01-02 03:04:05 +0000"_s);
    const QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(comic.get());
    Comic::setRevisionDateForTesting(std::nullopt);
    return xml;
}

void FakeStripDocument::settle()
{
    // The second pass gives a turn to work that the first one queued.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void FakeStripDocument::_syncRows()
{
    // The selection model can select only rows that exist, and index(i, 0) is valid only with a
    // column, so both are brought in line before a selection.
    const int count = int(comic->countOfSheets());
    if (rows.rowCount() != count)
        rows.setRowCount(count);
    if (rows.columnCount() != 1)
        rows.setColumnCount(1);
}

void FakeStripDocument::selectSheet(Sheet* sheet)
{
    const qsizetype index = indexOfSheet(sheet);
    calls << u"select %1"_s.arg(index);
    // Stored before the selection model changes: a listener that asks selectedSheet() during the
    // signal then gets the new sheet.
    _selected = sheet;
    _syncRows();
    if (index >= 0)
        selection.select(rows.index(int(index), 0), QItemSelectionModel::ClearAndSelect);
    else
        selection.clearSelection();
}

std::shared_ptr<Sheet> FakeStripDocument::selectedSheet()
{
    // The stored pointer counts only while the comic still knows the sheet. Otherwise the first
    // sheet stands in, so a fresh document has sheet 0 selected without any call, and an empty one
    // has nullptr.
    const qsizetype index = indexOfSheet(_selected);
    if (index >= 0)
        return sheetAtIndex(index);
    return comic->countOfSheets() > 0 ? sheetAtIndex(0) : nullptr;
}

void FakeStripDocument::moveSheetAtIndex(qsizetype from, qsizetype to)
{
    calls << u"move %1 %2"_s.arg(from).arg(to);
    comic->moveSheetAtIndex(from, to);
}

void FakeStripDocument::prepareSheetForAddition(Sheet* sheet)
{
    calls << u"prepare"_s;
    sheet->setRestoringImages(true);
    sheet->updateForNewPageSettings(*comic->pageSettings());
}

void FakeStripDocument::insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    calls << u"insert %1"_s.arg(index);
    comic->insertSheet(sheet, index);
}

void FakeStripDocument::openStyleCarrouselForSheet(Sheet* sheet)
{
    calls << u"carrousel %1"_s.arg(indexOfSheet(sheet));
}

void FakeStripDocument::comicDidAddSheet(Comic*, Sheet* sheet)
{
    // Rows first, so the strip finds a model of the right length when it reacts. A document
    // without a strip just keeps its rows.
    _syncRows();
    if (strip)
        strip->comicDidAddSheet(sheet);
}

void FakeStripDocument::comicDidRemoveSheet(Comic*, Sheet* sheet)
{
    _syncRows();
    if (strip)
        strip->comicDidDeleteSheet(sheet);
}

StripFixture::StripFixture(QSize viewport)
{
    strip.setAttribute(Qt::WA_DontShowOnScreen);
    strip.resize(viewport);
    strip.show();
    QCoreApplication::processEvents();
    // The delegate must be in place before the strip awakens, which is done directly here instead
    // of waiting for an event pass.
    strip.setDelegate(&document);
    document.strip = &strip;
    strip.delayedAwakeFromNib();
}

StripFixture::~StripFixture()
{
    // The strip is declared after the document and so destroyed first; cutting both links here
    // keeps the document's teardown from notifying a dead strip.
    strip.stopObserving();
    document.strip = nullptr;
}

QImage StripFixture::grab()
{
    QImage image(strip.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A known ground, since a new QImage holds undefined pixels.
    image.fill(Qt::black);
    strip.viewport()->render(&image);
    return image;
}

QPoint StripFixture::toViewport(Point point) const
{
    return strip.convertPointToViewport(point).toQPointF().toPoint();
}

Point StripFixture::thumbnailPoint(qsizetype index)
{
    const Rect rect = strip._drawableRectForSheetAtIndex(index);
    return Point(MidX(rect), strip.thumbnailHeight() / 2);
}

Point StripFixture::pageNumberPoint(qsizetype index)
{
    const Rect rect = strip._drawableRectForSheetAtIndex(index);
    return Point(MidX(rect), strip.thumbnailHeight() + 4);
}

void StripFixture::click(Point point)
{
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, toViewport(point));
}

void StripFixture::hover(Point point)
{
    const QPointF local(toViewport(point));
    QMouseEvent event(QEvent::MouseMove, local, strip.viewport()->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(strip.viewport(), &event);
}

void StripFixture::dragSheet(qsizetype index, const std::function<void()>& scenario)
{
    // Must be set before the press, because the strip runs its drag inside the press handler.
    // dragData is valid only while the scenario runs.
    strip.playDrag = [this, scenario](QDrag& drag) {
        dragData = drag.mimeData();
        scenario();
        dragData = nullptr;
        return Qt::MoveAction;
    };
    QTest::mousePress(strip.viewport(), Qt::LeftButton, {}, toViewport(pageNumberPoint(index)));
    QTest::mouseRelease(strip.viewport(), Qt::LeftButton, {}, toViewport(pageNumberPoint(index)));
    strip.playDrag = nullptr;
}

bool StripFixture::enter(const QMimeData* data, Point point, Qt::DropAction* action)
{
    QDragEnterEvent event(toViewport(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip.viewport(), &event);
    // Read after delivery, when the event holds the action that the strip chose.
    if (action)
        *action = event.dropAction();
    return event.isAccepted();
}

bool StripFixture::move(const QMimeData* data, Point point, Qt::DropAction* action)
{
    QDragMoveEvent event(toViewport(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip.viewport(), &event);
    if (action)
        *action = event.dropAction();
    return event.isAccepted();
}

bool StripFixture::drop(const QMimeData* data, Point point)
{
    QDropEvent event(QPointF(toViewport(point)), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(strip.viewport(), &event);
    return event.isAccepted();
}

void StripFixture::leave()
{
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(strip.viewport(), &event);
}

Point StripFixture::pointForSlot(qsizetype index)
{
    // Sums target widths and gaps, so a slide in progress doesn't matter. The gap alternates by
    // slot position, not page number: with widths 60 and 60, slot 0 runs from 0 to 60 +
    // kOddPageGap and the answer is its middle. An index past the last slot gives a point 10
    // beyond the end.
    float end = 0;
    const auto& layers = strip.sheetLayers();
    for (size_t k = 1; k <= layers.size(); ++k) {
        const float previous = end;
        end += Width(layers[k - 1]->targetFrame()) + ((k % 2 == 1) ? Overview::kOddPageGap : Overview::kEvenPageGap);
        if (qsizetype(k - 1) == index)
            return Point((previous + end) / 2, strip.thumbnailHeight() / 2);
    }
    return Point(end + 10, strip.thumbnailHeight() / 2);
}
