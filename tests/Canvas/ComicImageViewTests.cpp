/*
 * Checks how ComicImageView measures and pictures a chosen set of elements, both as an image and
 * as PDF. The fixture builds a document with two sheets, makes it the view's delegate and sizes
 * the view to its content; the tests then choose elements with setElements and ask for bounds,
 * picture or PDF. The choice stays in the view until the next setElements. Bounds are in canvas
 * coordinates, so a pixel of a picture is found by taking the origin of the rounded bounds away
 * from a canvas point.
 */
#include "CanvasTestSupport.h"

#include "Canvas/ComicImageView.h"
#include "Foundation/DrawingContext.h"

#include <QPdfDocument>
#include <QBuffer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two sheets of 200 x 300 side by side: a red element on the first, a green
// and a blue one on the second.
struct ImageViewFixture : ::testing::Test
{
    void SetUp() override
    {
        first = document.addSheet(Size(200, 300));
        second = document.addSheet(Size(200, 300));
        // Element frames are in the comic's coordinates, not the sheet's, so they are offset by
        // the sheet origins, read once both sheets are in place.
        const Point a = first->frame().origin, b = second->frame().origin;
        red = document.addElement(first.get(), Rect(a.x + 20, a.y + 30, 60, 40), Qt::red);
        green = document.addElement(second.get(), Rect(b.x + 10, b.y + 10, 50, 50), Qt::green);
        blue = document.addElement(second.get(), Rect(b.x + 120, b.y + 200, 40, 60), Qt::blue);
        view.setDelegate(&document);
        // The view starts with an empty frame and its content comes from the document, so the
        // delegate has to be set before the content bounds are asked for.
        view.setFrame(view.contentBounds());
    }

    static QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
    // The middle of the element on the canvas.
    Point middle(const Element& element) const
    {
        const Rect frame = view.convertElementFrameToView(&element);
        return Point(MidX(frame), MidY(frame));
    }

    // Declared before the view, which is given its address, so that it is destroyed after the
    // view.
    FakeComicDocument document;
    ComicImageView view{ZeroRect};
    std::shared_ptr<Sheet> first, second;
    std::shared_ptr<Element> red, green, blue;
};

// Alpha is compared too: a transparent pixel differs from an opaque colour by 255 and cannot pass
// for it.
bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

}  // namespace

TEST_F(ImageViewFixture, BoundsCoverTheElementsInCanvasCoordinates)
{
    EXPECT_TRUE(IsEmptyRect(view.boundsForElements()));
    view.setElements({red});
    const Rect redFrame = view.convertElementFrameToView(red.get());
    EXPECT_TRUE(ContainsRect(view.boundsForElements(), redFrame));
    // The 10 units leave room for a margin around the element, but not for bounds that start at
    // the sheet's edge, 20 units further left.
    EXPECT_NEAR(MinX(view.boundsForElements()), MinX(redFrame), 10);
    view.setElements({green, blue});
    const Rect both = view.boundsForElements();
    const Rect greenFrame = view.convertElementFrameToView(green.get());
    const Rect blueFrame = view.convertElementFrameToView(blue.get());
    // The second sheet lies to the right of the first.
    EXPECT_GT(MinX(greenFrame), MaxX(view._drawableRectForSheetAtIndex(0)));
    EXPECT_TRUE(ContainsRect(both, UnionRect(greenFrame, blueFrame)));
    EXPECT_NEAR(MinX(both), MinX(greenFrame), 10);
    EXPECT_NEAR(MaxY(both), MaxY(blueFrame), 10);
}

TEST_F(ImageViewFixture, PictureShowsOnlyTheChosenElementsOnTransparency)
{
    DrawingContext::sharedDrawingContext()->setPrinting(false);
    view.setElements({green, blue});
    const QImage image = view.imageOfElements();
    const Rect bounds = IntegralRect(view.boundsForElements());
    ASSERT_EQ(image.size(), QSize(int(bounds.size.width), int(bounds.size.height)));
    // The picture's pixel (0, 0) is the origin of the rounded bounds, hence the subtraction.
    auto pixel = [&](float x, float y) { return at(image, int(x - bounds.origin.x), int(y - bounds.origin.y)); };
    const Point g = middle(*green), b = middle(*blue);
    EXPECT_TRUE(near(pixel(g.x, g.y), Qt::green));
    EXPECT_TRUE(near(pixel(b.x, b.y), Qt::blue));
    // Between them: nothing, not the sheet's paper.
    EXPECT_EQ(pixel((g.x + b.x) / 2, (g.y + b.y) / 2).alpha(), 0);
    // The printing flag was set while drawing and put back.
    EXPECT_FALSE(DrawingContext::sharedDrawingContext()->printing());

    view.setElements({red});
    const QImage alone = view.imageOfElements();
    const Rect redBounds = IntegralRect(view.boundsForElements());
    const Point r = middle(*red);
    EXPECT_TRUE(near(at(alone, int(r.x - redBounds.origin.x), int(r.y - redBounds.origin.y)), Qt::red));
    // With no elements chosen there is no picture to size: the image is null and the PDF has no
    // bytes.
    view.setElements({});
    EXPECT_TRUE(view.imageOfElements().isNull());
    EXPECT_TRUE(view.dataWithPDFOfElements().isEmpty());
}

TEST_F(ImageViewFixture, PDFOpensAsOnePageOfTheElementsBounds)
{
    view.setElements({green, blue});
    const QByteArray pdf = view.dataWithPDFOfElements();
    ASSERT_FALSE(pdf.isEmpty());
    // The reader loads from this buffer, so the buffer is opened first and declared first, to
    // outlive it.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument reader;
    reader.load(&buffer);
    ASSERT_EQ(reader.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(reader.pageCount(), 1);
    const Rect bounds = IntegralRect(view.boundsForElements());
    const QSizeF page = reader.pagePointSize(0);
    EXPECT_NEAR(page.width(), bounds.size.width, 1.0);
    EXPECT_NEAR(page.height(), bounds.size.height, 1.0);
    // One pixel per point, so canvas points map to pixels as they do in the image test.
    const QImage rendered = reader.render(0, page.toSize());
    ASSERT_FALSE(rendered.isNull());
    auto pixel = [&](float x, float y) {
        return rendered.pixelColor(int(x - bounds.origin.x), int(y - bounds.origin.y));
    };
    const Point g = middle(*green), b = middle(*blue);
    // The wider tolerance of 24 allows for colour shifts on the way through PDF and back.
    EXPECT_TRUE(near(pixel(g.x, g.y), Qt::green, 24));
    EXPECT_TRUE(near(pixel(b.x, b.y), Qt::blue, 24));
}
