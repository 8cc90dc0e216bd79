// The binders of the fill, stroke, shape, balloon and image palettes: wells that follow the
// selection (and are off without one), a picture chosen or dropped for the fill, the icon
// pop-ups, and the reset of a picture's adjustments.
#include "StyleInspectorSupport.h"

#include "Palettes/DWGradientWell.h"
#include "Palettes/PaletteBinders.h"
#include "Kit/DWResourceWell.h"
#include "Styles/ResourcesManager.h"

#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The balloon palette is not taken from the base's column but built here beside it, so it is
// loaded, searched and destroyed separately.
struct BindersFixture : StyleColumnFixture
{
    BindersFixture()
    {
        balloonPalette = std::make_unique<StylePaletteController>(
            StylePaletteController::paletteNameOfType(StyleFragmentBalloon), StyleFragmentBalloon, column.get());
        // The palette is loaded before settle(), so that what loading leaves pending is done when
        // a test begins.
        balloonPalette->load();
        settle();
    }
    // The palette was given the base's column, so it must go while that column still exists.
    ~BindersFixture() { balloonPalette.reset(); }

    // Balloon wells are looked up by object name in the separate palette, all others through the
    // base. The result can be null if no such well exists.
    DWResourceWell* well(const QString& fragment, const QString& name)
    {
        if (fragment == StyleFragmentBalloon)
            return balloonPalette->containerView()->findChild<DWResourceWell*>(name);
        return control<DWResourceWell>(fragment, name);
    }
    template <class T>
    T* binder(const QString& fragment)
    {
        // The binder is the object that the palette names as its action sender. The cast gives
        // null for another class, which the tests check before use.
        return qobject_cast<T*>(palette(fragment).actionSender());
    }
    // The registry is shared, so tests compare with a count taken earlier instead of expecting a
    // fixed number.
    int picturesListed() const { return int(ResourcesManager::sharedResourcesManager().images().size()); }
    QString writeFile(const QString& name, bool picture)
    {
        const QString path = QDir(document->tempFolder()).filePath(name);
        if (picture) {
            QImage image(16, 12, QImage::Format_ARGB32);
            image.fill(Qt::red);
            // save() picks the format by the suffix, so the name has to end in that of a picture
            // format.
            EXPECT_TRUE(image.save(path));
        } else {
            // The file is closed, and its text written out, when this block ends, before the path
            // is handed on.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a picture\n");
        }
        return path;
    }

    std::unique_ptr<StylePaletteController> balloonPalette;
};

// A drag of files, as the window system delivers it.
struct FilesDrop
{
    // The event already points to the data when this body fills it in, so the URLs still reach
    // whoever reads the event.
    explicit FilesDrop(const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
    }
    // Must stay above the event, which takes its address on construction and must not outlive it.
    QMimeData data;
    QDropEvent event{QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier};
};

}

TEST(PaletteBinders, NothingSelectedTurnsEveryWellOff)
{
    BindersFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    f.selectElements({balloon.get()});
    // Seeing the well on first proves that it is the empty selection that turns it off, and not
    // its starting state.
    EXPECT_TRUE(f.well(StyleFragmentShape, StyleShapeID)->isEnabled());
    f.selectElements({});
    EXPECT_FALSE(f.control<DWGradientWell>(StyleFragmentFill, StyleFillGradient)->isEnabled());
    EXPECT_FALSE(f.well(StyleFragmentShape, StyleShapeID)->isEnabled());
    EXPECT_FALSE(f.well(StyleFragmentShape, u"secondaryShapeID"_s)->isEnabled());
    EXPECT_FALSE(f.well(StyleFragmentBalloon, StyleBalloonTailID)->isEnabled());
    EXPECT_FALSE(f.well(StyleFragmentImage, StyleImageFilterID)->isEnabled());
}

TEST(PaletteBinders, WellsShowTheSelectionsResources)
{
    BindersFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    auto caption = f.addStyled<Caption>(u"caption"_s);
    auto picture = f.addPicture(u"photo"_s);

    f.selectElements({balloon.get()});
    // The well pointers are kept across the selections below: the same widgets are updated, not
    // replaced.
    DWResourceWell* tail = f.well(StyleFragmentBalloon, StyleBalloonTailID);
    EXPECT_EQ(tail->resourcesType(), kResourceTypeTail);
    EXPECT_EQ(tail->resourceID().toString(), balloon->valueForKey(StyleBalloonTailID).toString());
    EXPECT_TRUE(tail->isEnabled());
    DWResourceWell* outline = f.well(StyleFragmentShape, StyleShapeID);
    // The kind of outline follows the selection: bubbles for a balloon, shapes for a caption.
    EXPECT_EQ(outline->resourcesType(), kResourceTypeBubble);
    DWResourceWell* second = f.well(StyleFragmentShape, u"secondaryShapeID"_s);
    EXPECT_EQ(second->resourcesType(), kResourceTypeTail);
    EXPECT_TRUE(second->isEnabled());
    // For a balloon, the second outline well shows the same resource as the tail well.
    EXPECT_EQ(second->resourceID(), tail->resourceID());

    // A caption's style has no balloon fragment: no tail, no second outline.
    f.selectElements({caption.get()});
    // Asks the style itself, so the expectation follows the fragments that the caption's style
    // really has.
    EXPECT_EQ(tail->isEnabled(), caption->style()->includesFragmentNamed(StyleFragmentBalloon));
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(outline->resourcesType(), kResourceTypeShape);
    EXPECT_TRUE(outline->isEnabled());

    f.selectElements({picture.get()});
    DWResourceWell* filter = f.well(StyleFragmentImage, StyleImageFilterID);
    EXPECT_EQ(filter->resourcesType(), kResourceTypeFilter);
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_EQ(filter->resourceID().toString(), picture->valueForKey(StyleImageFilterID).toString());
}

TEST(PaletteBinders, OutlinesOfDifferentTypesShowAnEmptyWellThatIsOff)
{
    BindersFixture f;
    auto balloon = f.addStyled<Balloon>(u"balloon"_s);
    auto panel = f.addStyled<Panel>(u"panel"_s, Rect(150, 20, 100, 100));
    // The balloon wants bubbles and the panel wants shapes. With no common type the well has
    // nothing to offer, so its type is empty and it is off.
    f.selectElements({balloon.get(), panel.get()});
    DWResourceWell* outline = f.well(StyleFragmentShape, StyleShapeID);
    EXPECT_TRUE(outline->resourcesType().isEmpty());
    EXPECT_FALSE(outline->isEnabled());
    // One type again: the well comes back.
    f.selectElements({panel.get()});
    EXPECT_EQ(outline->resourcesType(), kResourceTypeShape);
    EXPECT_TRUE(outline->isEnabled());
}

TEST(PaletteBinders, APictureChosenForTwoPanelsIsOnePictureOfTheDocument)
{
    BindersFixture f;
    auto left = f.addStyled<Panel>(u"left"_s, Rect(10, 10, 100, 100));
    auto right = f.addStyled<Panel>(u"right"_s, Rect(150, 10, 100, 100));
    f.selectElements({left.get(), right.get()});
    auto* binder = f.binder<FillPaletteBinder>(StyleFragmentFill);
    ASSERT_NE(binder, nullptr);
    const QString path = f.writeFile(u"chosen.png"_s, true);
    // Counted after the file is written but before it is chosen, so the difference is due to the
    // chooser alone.
    const int listed = f.picturesListed();
    f.undo().removeAllActions();

    // A result of 0 is a cancelled chooser: the path is passed all the same and must be ignored.
    binder->imageChooserDidEnd(0, {path});
    EXPECT_EQ(f.picturesListed(), listed);
    // The picture is added once and both panels get its ID. Adding it for each panel would list
    // two pictures.
    binder->imageChooserDidEnd(1, {path});
    const QString id = left->valueForKey(StyleFillImageID).toString();
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(right->valueForKey(StyleFillImageID).toString(), id);
    EXPECT_EQ(f.picturesListed(), listed + 1);
    EXPECT_EQ(f.undo().undoCount(), 1);
    // The view is updated from the selection, so it is read only once pending work is done.
    f.settle();
    auto* picture = f.control<FillImageView>(StyleFragmentFill, StyleFillImageID);
    EXPECT_EQ(picture->imageID().toString(), id);
}

TEST(PaletteBinders, OnlyPictureFilesAreTakenWhenDropped)
{
    BindersFixture f;
    auto panel = f.addStyled<Panel>(u"panel"_s);
    f.selectElements({panel.get()});
    auto* binder = f.binder<FillPaletteBinder>(StyleFragmentFill);
    ASSERT_NE(binder, nullptr);
    const QString before = panel->valueForKey(StyleFillImageID).toString();
    auto* view = f.control<FillImageView>(StyleFragmentFill, StyleFillImageID);
    // The view passes drops to its delegate, so the events sent to it further down end in this
    // binder.
    ASSERT_EQ(view->delegate(), binder);
    FilesDrop text({f.writeFile(u"notes.txt"_s, false)});
    EXPECT_EQ(binder->imageViewValidateDrop(view, &text.event), Qt::IgnoreAction);
    // Accepting checks the files as well and does not rely on validation having been asked first.
    EXPECT_FALSE(binder->imageViewAcceptDrop(view, &text.event));
    EXPECT_EQ(panel->valueForKey(StyleFillImageID).toString(), before);
    // The first file decides.
    FilesDrop mixed({f.writeFile(u"notes2.txt"_s, false), f.writeFile(u"after.png"_s, true)});
    EXPECT_EQ(binder->imageViewValidateDrop(view, &mixed.event), Qt::IgnoreAction);
    // An empty list has no first file to look at and must be refused as well.
    FilesDrop none({});
    EXPECT_EQ(binder->imageViewValidateDrop(view, &none.event), Qt::IgnoreAction);

    FilesDrop picture({f.writeFile(u"dropped.png"_s, true)});
    // The drag offers both copy and move; the answer is copy, which leaves the user's file where
    // it is.
    EXPECT_EQ(binder->imageViewValidateDrop(view, &picture.event), Qt::CopyAction);
    // Dropped on the picture as the window system delivers it.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &picture.data, Qt::LeftButton, Qt::NoModifier);
    // The drag must enter the view before it can be dropped there, so both events are sent in that
    // order.
    QCoreApplication::sendEvent(view, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QCoreApplication::sendEvent(view, &picture.event);
    EXPECT_TRUE(picture.event.isAccepted());
    EXPECT_NE(panel->valueForKey(StyleFillImageID).toString(), before);
}

TEST(PaletteBinders, TheFillPagesFollowTheFillType)
{
    BindersFixture f;
    auto panel = f.addStyled<Panel>(u"panel"_s);
    f.selectElements({panel.get()});
    auto* pages = f.palette(StyleFragmentFill).containerView()->findChild<QStackedWidget*>();
    // The count is asserted because the loop goes through exactly five names and pages.
    ASSERT_EQ(pages->count(), 5);
    const QStringList names = {u"colorView"_s, u"gradientView"_s, u"imageView"_s, u"colorizedImageView"_s,
                               u"tintedImageView"_s};
    for (int type = 0; type < 5; ++type) {
        // The fill type serves as the page's index: type 3, for example, shows
        // "colorizedImageView".
        panel->setIntValue(type, StyleFillType);
        f.settle();
        EXPECT_EQ(pages->currentWidget()->objectName(), names[type]);
    }
}

TEST(PaletteBinders, ResetPutsThePicturesAdjustmentsBack)
{
    BindersFixture f;
    auto picture = f.addPicture(u"photo"_s);
    // Brightness is changed in the style, contrast and exposure on the picture itself. This
    // separates the two outcomes of a reset, a new override and a removed one.
    picture->style()->setFloatValue(0.2f, StyleImageBrightness);
    picture->setFloatValue(1.8f, StyleImageContrast);
    picture->setFloatValue(0.9f, StyleImageExposure);
    f.selectElements({picture.get()});
    f.undo().removeAllActions();
    auto* binder = f.binder<ImagePaletteBinder>(StyleFragmentImage);
    ASSERT_NE(binder, nullptr);
    binder->reset();
    // The style says 0.2 while the reset value is 0, so the picture needs an override of its own
    // to show 0.
    EXPECT_TRUE(picture->isKeyOverridden(StyleImageBrightness));
    EXPECT_FLOAT_EQ(picture->floatValueForKey(StyleImageBrightness), 0.0f);
    // Equal to the style's values: no overrides left for those.
    EXPECT_FALSE(picture->isKeyOverridden(StyleImageContrast));
    EXPECT_FALSE(picture->isKeyOverridden(StyleImageExposure));
    EXPECT_FLOAT_EQ(picture->floatValueForKey(StyleImageSaturation), 1.0f);
    EXPECT_FLOAT_EQ(picture->floatValueForKey(StyleImageSharpness), 0.0f);
    // The reset touches several keys but is undone in one step.
    EXPECT_EQ(f.undo().undoCount(), 1);
}

TEST(PaletteBinders, PopUpsShowTheIconsOfTheirResources)
{
    BindersFixture f;
    auto* binder = f.binder<StrokePaletteBinder>(StyleFragmentStroke);
    ASSERT_NE(binder, nullptr);
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    const struct
    {
        QString name;
        QString type;
        ResourceRecordList records;
    } popUps[] = {{StyleStrokeBrushID, kResourceTypeBrush, registry.brushes()},
                  {StyleStrokeDashID, kResourceTypeDash, registry.dashes()}};
    for (const auto& popUp : popUps) {
        SCOPED_TRACE(popUp.type.toStdString());
        auto* button = f.control<DWGradientPopUpButton>(StyleFragmentStroke, popUp.name);
        ASSERT_EQ(button->count(), int(popUp.records.size()));
        // An empty pop-up would pass the loop below without checking anything.
        ASSERT_GT(button->count(), 0);
        for (int item = 0; item < button->count(); ++item) {
            // Each item's data holds the ID of its resource, which leads to the icon expected from
            // the registry.
            const QImage expected = registry.iconForResourceUUID(button->itemData(item).toString(), popUp.type);
            const QIcon icon = binder->iconForControl(button, item);
            // A resource without an icon must give a null icon too, not a blank picture.
            if (expected.isNull()) {
                EXPECT_TRUE(icon.isNull());
                continue;
            }
            ASSERT_FALSE(icon.isNull());
            // The pixmap is asked for in the icon's own size and brought to its format, since the
            // images can only be equal if both agree.
            const QImage shown = icon.pixmap(expected.size()).toImage().convertToFormat(expected.format());
            EXPECT_EQ(shown, expected);
        }
    }
}
