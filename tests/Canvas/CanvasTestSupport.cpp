/*
 * Builds a real comic inside a small document and joins it to a canvas, so that canvas code can be
 * driven and its pixels counted. hostCanvas ties the two together: the view gets the document as
 * delegate, and the document keeps a bare pointer to the view. News from the comic then passes
 * through the document to the canvas, while the canvas's questions are answered from public fields
 * or recorded for the test. That pointer is null before hosting and again during teardown, so the
 * callbacks that use it check it first.
 */
#include "CanvasTestSupport.h"

#include "Canvas/SmartGuideLiner.h"

#include "Model/ElementTestSupport.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>

FakeComicDocument::FakeComicDocument() : _style(makeElementStyle())
{
    _style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
    _style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleShadowColor);
    _style->setFloatValue(1, StyleShadowOpacity);
    _style->setIntValue(0, StyleCompositeMode);
    _style->setFloatValue(1, StyleCompositeOpacity);
    _style->setIntValue(0, StyleStrokeType);
    _style->setFloatValue(1, StyleReflectionOpacity);
    // Connected last, once the style is filled in.
    comic.setDocument(this);
}

FakeComicDocument::~FakeComicDocument()
{
    // Operations are cancelled on all sheets before the first one is cleaned, so cleaning does not
    // run beside work still queued for a neighbour.
    for (const std::shared_ptr<Sheet>& sheet : comic.sheets())
        sheet->cancelAllOperations();
    for (const std::shared_ptr<Sheet>& sheet : comic.sheets())
        sheet->clean();
    comic.setDocument(nullptr);
    // Members are destroyed after this body, so events delivered here still find the comic and the
    // style alive.
    QCoreApplication::processEvents();
}

std::shared_ptr<Sheet> FakeComicDocument::addSheet(Size size)
{
    auto sheet = makeModelObject<Sheet>(size, &comic, _style);
    sheet->setLeftPage(std::make_shared<Page>());
    sheet->setInitialized(true);
    // Added last, so that whoever hears of the sheet finds its page set and the sheet initialised.
    comic.addSheet(sheet);
    return sheet;
}

std::shared_ptr<Sheet> FakeComicDocument::addSheet()
{
    return addSheet(comic.pageSettings()->pageSizeIncludingBleed());
}

std::shared_ptr<Sheet> FakeComicDocument::addSpread()
{
    const std::shared_ptr<PageSettings> settings = comic.pageSettings();
    Size size = settings->pageSizeIncludingBleed();
    // The pages meet without bleed, so one left and one right margin drop out. With pages 620 wide
    // including 10 on each side, 1240 - 20 = 1220: two trimmed pages of 600 plus the outer bleeds.
    size.width = 2 * size.width - (settings->bleedLeftMargin() + settings->bleedRightMargin());
    auto sheet = makeModelObject<Sheet>(size, &comic, _style);
    sheet->setLeftPage(std::make_shared<Page>());
    sheet->setRightPage(std::make_shared<Page>());
    sheet->setInitialized(true);
    comic.addSheet(sheet);
    return sheet;
}

std::shared_ptr<Element> FakeComicDocument::addElement(ElementContext* container, const Rect& frame,
                                                       const QColor& fill)
{
    auto element = makeModelObject<Element>(frame, container, _style);
    element->setInitialized(true);
    element->setValueForKey(QVariant::fromValue(Color::fromQColor(fill)), StyleFillColor);
    container->addElement(element);
    // The canvas is told by hand; without a hosted view the element just joins its container.
    if (view)
        view->comicDidAddElement(element.get());
    return element;
}

void FakeComicDocument::setFocusMode(bool focusMode)
{
    // Lives to the end of the function and so brackets the assignment for observers of the key. It
    // has to be created before the value changes.
    PropertyChange change(this, QStringLiteral("focusMode"));
    _focusMode = focusMode;
}

void FakeComicDocument::drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView*)
{
    // Counted before the switch is looked at, so a call shows even when painting is off.
    ++overlayDraws;
    if (paintOverlay)
        painter.fillRect(rect.toQRectF(), QColor(255, 0, 255));
}

bool FakeComicDocument::processMouseDownInView(ComicView*, Point point, const CanvasEvent& event)
{
    // Without a liner, or off its lines, the answer is false and the canvas handles the press
    // itself. Otherwise the liner's own answer counts.
    return liner && liner->pointOnGuideLine(point) && liner->processMouseDownAtPoint(point, &event);
}

void FakeComicDocument::moveElement(Element* element, ElementContext* context, bool)
{
    // The request is only recorded; the element stays in its container.
    moves.emplace_back(element, context);
}

Page* FakeComicDocument::pageAtIndex(qsizetype index)
{
    const auto pages = comic.pages();
    // The sign is tested before the cast, since -1 as size_t would be a huge index. Out of range
    // gives null.
    return index >= 0 && index < qsizetype(pages.size()) ? &*pages[size_t(index)] : nullptr;
}

bool FakeComicDocument::userAcceptsDropOfImage(Element*, Element*, int* replacedIndex)
{
    // Counts each question, refusals included. The index is written only on acceptance and when
    // the caller passed a place for it.
    ++acceptedDrops;
    if (replacedIndex && acceptsDrops)
        *replacedIndex = dropIndex;
    return acceptsDrops;
}

void FakeComicDocument::comicDidAddSheet(Comic*, Sheet* sheet)
{
    if (view)
        view->comicDidAddSheet(sheet);
}

void FakeComicDocument::comicDidRemoveSheet(Comic*, Sheet* sheet)
{
    if (view)
        view->comicDidDeleteSheet(sheet);
}

bool FakeComicDocument::shouldRedrawRect(const Rect& rect, Sheet* fromSheet)
{
    // Without a canvas the answer is yes, so nothing is held back.
    return view ? view->shouldRedrawRect(rect, fromSheet) : true;
}

void hostCanvas(ComicView& view, FakeComicDocument& document, QSize viewport)
{
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(viewport);
    view.show();
    QCoreApplication::processEvents();
    view.setDelegate(&document);
    document.view = &view;
    // Both directions are connected before the view wakes, so calls made while waking reach the
    // document and can come back.
    view.awakeFromNib();
}

CanvasFixture::CanvasFixture(QSize viewport)
{
    hostCanvas(view, document, viewport);
    view.adjustBoundsIfNeeded();
}

CanvasFixture::~CanvasFixture()
{
    // The view is destroyed before the document, as it is declared after it. The document's
    // destructor still runs events, so its pointer must be cleared here or callbacks would reach a
    // dead view.
    view.stopObservingDelegate();
    document.view = nullptr;
}

QImage CanvasFixture::grab()
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before rendering.
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}

int countDifferingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // Straight, not premultiplied, 32-bit pixels make the QRgb casts below valid and the channels
    // comparable.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    // Pictures of different size count as differing in each pixel of the first.
    if (x.size() != y.size())
        return x.width() * x.height();
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            if (std::abs(qRed(p[column]) - qRed(q[column])) > tolerance ||
                std::abs(qGreen(p[column]) - qGreen(q[column])) > tolerance ||
                std::abs(qBlue(p[column]) - qBlue(q[column])) > tolerance ||
                std::abs(qAlpha(p[column]) - qAlpha(q[column])) > tolerance)
                ++count;
    }
    return count;
}

int countPixelsNear(const QImage& image, const QColor& colour, int tolerance, const QRect& area)
{
    const QImage x = image.convertToFormat(QImage::Format_ARGB32);
    // A null area means the whole picture; any other is clipped to it, so an area wholly outside
    // counts 0.
    const QRect r = area.isNull() ? x.rect() : area.intersected(x.rect());
    int count = 0;
    // QRect's bottom and right are inclusive: 13 rows from 10 end at 22, hence the <= in both
    // loops. Alpha is not compared.
    for (int row = r.top(); row <= r.bottom(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        for (int column = r.left(); column <= r.right(); ++column)
            if (std::abs(qRed(p[column]) - colour.red()) <= tolerance &&
                std::abs(qGreen(p[column]) - colour.green()) <= tolerance &&
                std::abs(qBlue(p[column]) - colour.blue()) <= tolerance)
                ++count;
    }
    return count;
}
