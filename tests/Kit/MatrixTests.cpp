// Matrices of buttons, the view that makes several of them one choice, and the small views:
// what the user's presses do and what is drawn.
#include "KitTestSupport.h"

#include "Kit/DWImageViews.h"
#include "Kit/DWMatrix.h"
#include "Kit/DWMatrixCells.h"
#include "Kit/DWMatrixMatrix.h"
#include "Kit/DWTableCells.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// A matrix of three cells in a row, 40 × 30 each.
std::unique_ptr<DWMatrix> threeCells(QWidget* parent = nullptr, int tag = 0)
{
    // Cell i carries the id i, so a cell's position and its id can be compared directly in the
    // tests: a click at cellCentre(2) should give the id 2.
    auto matrix = std::make_unique<DWMatrix>(parent);
    matrix->setTag(tag);
    for (int i = 0; i < 3; ++i) {
        auto* cell = new DWButtonMatrixCell(QStringLiteral("C%1").arg(i));
        cell->setFixedSize(40, 30);
        matrix->addCell(cell, 0, i, i);
    }
    matrix->resize(120, 30);
    // The matrix is not shown here, so nothing else would run its layout before the first press.
    // Without this call the cells would not yet sit where cellCentre() points.
    matrix->layout()->activate();
    return matrix;
}

QPoint cellCentre(int i)
{
    // Cell i spans x from 40 × i to 40 × i + 40, so i = 2 gives (100, 15). This holds as long as
    // the cells touch and keep the size set in threeCells().
    return QPoint(40 * i + 20, 15);
}

// The choice shown during a press is provisional. Releasing outside takes back both the selected
// state and the cell id, and neither signal is emitted on the way.
TEST(Matrix, ReleasingOutsideLeavesTheMatrixAndItsCellAsTheyWere)
{
    auto matrix = threeCells();
    QSignalSpy chosen(matrix.get(), &DWMatrix::selectedChanged);
    QSignalSpy activated(matrix.get(), &DWMatrix::activated);
    QTest::mousePress(matrix.get(), Qt::LeftButton, {}, cellCentre(2));
    EXPECT_TRUE(matrix->isSelected());            // shown chosen while pressed ...
    EXPECT_EQ(matrix->selectedCellId(), 2);
    // A move during a drag names no changed button but reports the left one as held. The point x =
    // 300 lies well beyond the matrix, which is 120 wide.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 15), matrix->mapToGlobal(QPointF(300, 15)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(matrix.get(), &move);
    QTest::mouseRelease(matrix.get(), Qt::LeftButton, {}, QPoint(300, 15));
    EXPECT_FALSE(matrix->isSelected());           // ... and not once released outside
    EXPECT_EQ(matrix->selectedCellId(), 0);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(activated.count(), 0);
}

// Selecting and sending the action are counted apart because they can differ: the first click
// raises both counts to 1, the repeated click raises neither, and the click on the disabled cell
// raises the activated count to 2 while the selection stays on cell 1.
TEST(Matrix, ReleasingOverAnotherCellSelectsItAndSendsTheAction)
{
    auto matrix = threeCells();
    QSignalSpy chosen(matrix.get(), &DWMatrix::selectedChanged);
    QSignalSpy activated(matrix.get(), &DWMatrix::activated);
    QTest::mouseClick(matrix.get(), Qt::LeftButton, {}, cellCentre(1));
    EXPECT_TRUE(matrix->isSelected());
    EXPECT_EQ(matrix->selectedCellId(), 1);
    ASSERT_EQ(chosen.count(), 1);
    // An assertion that stops the test, because at(0) on the next line needs a recorded signal.
    // Its first argument is the id of the clicked cell.
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toInt(), 1);

    // The selected cell again: nothing new to tell.
    QTest::mouseClick(matrix.get(), Qt::LeftButton, {}, cellCentre(1));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(activated.count(), 1);

    // A disabled cell is not selected, though the click is still sent.
    matrix->cells().at(2)->setEnabled(false);
    QTest::mouseClick(matrix.get(), Qt::LeftButton, {}, cellCentre(2));
    EXPECT_EQ(matrix->selectedCellId(), 1);
    EXPECT_EQ(activated.count(), 2);
}

// Two conditions decide the dimming: the matrix must be selected and the cell must be the selected
// one in it. No click is made here, so the first cell is the selected one from the start and turns
// bright as soon as its matrix is selected, while the second stays dimmed.
TEST(Matrix, CellPicturesAreDimmedUnlessSelectedInTheChosenMatrix)
{
    auto matrix = threeCells();
    auto* first = qobject_cast<DWButtonMatrixCell*>(matrix->cells().at(0));
    auto* second = qobject_cast<DWButtonMatrixCell*>(matrix->cells().at(1));
    EXPECT_TRUE(first->drawsImageDimmed());
    matrix->setSelected(true);
    EXPECT_FALSE(first->drawsImageDimmed());
    EXPECT_TRUE(second->drawsImageDimmed());
}

TEST(MatrixMatrix, ChoosingInOneMatrixDeselectsTheOthersAndTheTagFollows)
{
    DWMatrixMatrix view;
    auto* row = new QHBoxLayout(&view);
    // release() gives up the smart pointer's ownership. If it were kept, both the pointer and the
    // parent view would delete the matrix.
    DWMatrix* one = threeCells(nullptr, 1).release();
    DWMatrix* two = threeCells(nullptr, 2).release();
    row->addWidget(one);   // the view owns them from here
    row->addWidget(two);
    view.resize(300, 40);
    // The view's own tag is a fixed constant and separate from selectedTag(), which takes the tag
    // of the chosen matrix, 1 or 2 here.
    EXPECT_EQ(view.tag(), DWMatrixMatrix::kTag);

    view.setSelectedTag(1);
    EXPECT_TRUE(one->isSelected());
    EXPECT_FALSE(two->isSelected());

    // The spy is made after setSelectedTag(1), so it counts just the change from 1 to 2 that the
    // click brings about.
    QSignalSpy changed(&view, &DWMatrixMatrix::selectedTagChanged);
    QTest::mouseClick(two, Qt::LeftButton, {}, cellCentre(2));
    EXPECT_EQ(view.selectedTag(), 2);
    EXPECT_TRUE(two->isSelected());
    EXPECT_FALSE(one->isSelected());
    // The click selects one matrix and deselects the other, but the view reports this as a single
    // change. A second notice for the deselection would make the count 2.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);

    // The binding layer finds the choice as the user property.
    EXPECT_EQ(QString::fromLatin1(view.metaObject()->userProperty().name()), "selectedTag");
    EXPECT_TRUE(view.metaObject()->userProperty().hasNotifySignal());
}

TEST(MatrixMatrix, MatricesMadeInsideItAreWatchedOnceWhole)
{
    DWMatrixMatrix view;
    // Qt announces a new child from the base class constructor, when the object cannot yet be
    // recognised as a DWMatrix. The view therefore has to look at it again once it is complete.
    auto* inner = new DWMatrix(&view);   // added while still being made
    inner->setTag(7);
    // Gives events posted during the construction their turn before the selection changes.
    QCoreApplication::processEvents();
    // The matrix is selected directly, not through the view, so the tag 7 can reach selectedTag()
    // only if the view is watching it.
    inner->setSelected(true);
    EXPECT_EQ(view.selectedTag(), 7);
}

// ---- Pixels ---------------------------------------------------------------------------------

TEST(MatrixLook, TheChosenMatrixShowsItsDarkPlate)
{
    auto matrix = threeCells();
    // White 0.6 is 0.6 × 255 = 153, the lightness expected for the bare ground. The view has the
    // same size as the matrix, so a position in the image is also a position in the matrix.
    const QImage plain = KitTest::renderOn(Color::colorWithCalibratedWhite(0.6f, 1), *matrix, QSize(120, 30));
    matrix->setSelected(true);
    const QImage chosen = KitTest::renderOn(Color::colorWithCalibratedWhite(0.6f, 1), *matrix, QSize(120, 30));
    // Between the cells' titles, near the top: the ground, then the dark plate.
    EXPECT_NEAR(KitTest::pixel(plain, 2, 3).lightness(), 153, 10);
    EXPECT_LT(KitTest::pixel(chosen, 2, 3).lightness(), 60);
    // The plate ends above the bottom edge with its black outline and the light rim under it.
    EXPECT_LT(KitTest::pixel(chosen, 60, 27).lightness(), 40);
    // The rows run from 0 to 29, and the step from the black outline to the light rim falls
    // between 27 and 28. Moving the plate by one pixel would break one of these two checks.
    EXPECT_GT(KitTest::pixel(chosen, 60, 28).lightness(), 150);
}

TEST(MatrixLook, TheRotatedTitleRunsUpwards)
{
    DWRotatedTextButtonCell cell(QStringLiteral("Styles"));
    cell.resize(20, 100);
    QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        cell.drawTitle(painter, QRectF(cell.rect()));
    }
    // Grows into the bounding box of the bright pixels. Uniting a null rectangle with another
    // gives the other one, so the box stays empty when nothing was drawn.
    QRect lit;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 128)
                lit |= QRect(x, y, 1, 1);
    ASSERT_FALSE(lit.isEmpty());
    // A title written across would be wider than it is high, so a box more than twice as high as
    // wide shows the rotation.
    EXPECT_GT(lit.height(), 2 * lit.width());
    // It starts about a quarter of the height above the bottom and stays inside the cell.
    EXPECT_GE(lit.bottom(), 60);
    // A quarter of the height of 100 above the bottom is y = 75, and the range from 60 to 90
    // leaves 15 on either side of it.
    EXPECT_LE(lit.bottom(), 90);
    EXPECT_GE(lit.left(), 0);

    // Disabled, or with a translucent title colour: nothing.
    for (int i = 0; i < 2; ++i) {
        // The first pass disables the cell, the second gives it a half transparent white title
        // colour. In both, drawTitle() returns the frame it was given and leaves the image black.
        DWRotatedTextButtonCell quiet(QStringLiteral("Styles"));
        if (i == 0)
            quiet.setEnabled(false);
        else
            KitStyle::setTitleColor(&quiet, QColor::fromRgbF(1, 1, 1, 0.5));
        QImage blank(20, 100, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::black);
        QPainter painter(&blank);
        EXPECT_EQ(quiet.drawTitle(painter, QRectF(0, 0, 20, 100)), QRectF(0, 0, 20, 100));
        // The painter lives in the same block as the image, so it is ended by hand before the
        // pixel is read.
        painter.end();
        EXPECT_EQ(blank.pixel(10, 70), QColor(Qt::black).rgb());
    }
}

TEST(MatrixLook, MatteTabsAndRoundedHighlightShowTheSelection)
{
    DWMatteRoundedButtonCell tab(QStringLiteral("Fill"));
    tab.resize(60, 24);
    // Draws the bezel without the title on a fresh white image and samples it near the lower left
    // corner. The tab is shared between the calls, so the checked state is set anew each time.
    auto bezelAt = [&](bool checked) {
        tab.setChecked(checked);
        QImage image(tab.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        tab.drawBezel(painter, QRectF(tab.rect()));
        return QColor(image.pixel(4, 20));
    };
    EXPECT_NEAR(bezelAt(false).lightness(), 26, 3);
    // The blue part is measured here instead of the lightness, because the checked tab is told
    // apart by its colour.
    EXPECT_NEAR(bezelAt(true).blue(), 70, 3);

    QImage cell(80, 20, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::white);
    {
        QPainter painter(&cell);
        // A static function: frame, text, font and state all come in as arguments, so no cell has
        // to be made.
        DWRoundedHighlightTextFieldCell::drawInterior(painter, QRectF(0, 0, 80, 20), QString(), QFont(), true);
    }
    EXPECT_LT(QColor(cell.pixel(40, 10)).lightness(), 60);
    EXPECT_EQ(QColor(cell.pixel(0, 0)).lightness(), 255);   // the corner is rounded off
}

TEST(SmallViews, SolidColourIsRedUntilSetAndImagesFillTheirViews)
{
    DWSolidColorView solid;
    solid.resize(10, 10);
    EXPECT_EQ(KitTest::pixel(KitTest::render(solid), 5, 5), QColor(Qt::red));
    solid.setColor(vestrelGrey2());
    EXPECT_EQ(Kit::colorFromView(&solid, Kit::greyFallback()).toQColor(), vestrelGrey2().toQColor());

    // One red and one blue pixel, stretched from 2 × 1 to 40 × 20, cover a 20 × 20 half each. The
    // samples lie near the outer edges, away from the middle where smooth scaling mixes the two,
    // and the limit of 200 leaves room for some blending.
    QImage picture(2, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 255));
    DWCGImageView stretched;
    stretched.resize(40, 20);
    stretched.setImageRef(picture);
    const QImage shown = KitTest::render(stretched);
    EXPECT_GT(KitTest::pixel(shown, 2, 18).red(), 200);
    EXPECT_GT(KitTest::pixel(shown, 37, 1).blue(), 200);

    DWHQImageCell cell;
    cell.resize(40, 40);
    cell.setImage(QImage(80, 20, QImage::Format_ARGB32));
    QImage big(80, 20, QImage::Format_ARGB32);
    big.fill(Qt::blue);
    // Set a second time, so the blue picture has to replace the first one.
    cell.setImage(big);
    QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    {
        QPainter painter(&out);
        cell.drawInterior(painter, QRectF(0, 0, 40, 40));
    }
    // Scaled down to 40 × 10, centred.
    EXPECT_EQ(QColor(out.pixel(20, 20)), QColor(Qt::blue));
    // The 40 × 10 picture takes the rows from 15 to 24, so y = 20 is inside it and y = 10 is still
    // the white ground above.
    EXPECT_EQ(QColor(out.pixel(20, 10)), QColor(Qt::white));
}

TEST(SmallViews, NonHighlightingTableAndStringValueShownAtOnce)
{
    DWNonHighlightingTableView table;
    // With a transparent highlight and the same colour for selected and ordinary text, the palette
    // gives a selected row no look of its own.
    EXPECT_EQ(table.palette().color(QPalette::Highlight).alpha(), 0);
    EXPECT_EQ(table.palette().color(QPalette::HighlightedText), table.palette().color(QPalette::Text));

    QLabel label;
    // The result tells whether the widget could show the string: true for a label, false for the
    // plain QWidget below, which has no text to set.
    EXPECT_TRUE(Kit::displayStringValue(&label, QStringLiteral("Saving page 3")));
    EXPECT_EQ(label.text(), QStringLiteral("Saving page 3"));
    QWidget plain;
    EXPECT_FALSE(Kit::displayStringValue(&plain, QStringLiteral("x")));
}

} // namespace
