#include "CommandsTestSupport.h"

#include "Canvas/CompoundEditor.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Model/Balloon.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/TailPart.h"
#include "Model/ViewSettings.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/FontManager.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QStringList childNames(const ElementContext& context)
{
    QStringList names;
    for (const auto& e : context.elements())
        names << e->objectName();
    return names;
}

// How deep containers nest on the sheet.
int deepestNesting(const Sheet& sheet)
{
    int deepest = 0;
    for (const auto& element : sheet.elements()) {
        if (element->isElementContext())
            deepest = std::max(deepest, static_cast<const ElementContext&>(*element).containerNesting());
    }
    return deepest;
}

QString writePicture(const QString& path)
{
    QImage image(QSize(30, 20), QImage::Format_ARGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(image.save(path));
    return path;
}

}

// ---- The shared helpers ----

TEST(ElementCommandHelpers, TargetContainerEnclosingRectangleAndContainerOrder)
{
    CommandsFixture f;
    auto panel = f.add<Panel>(u"panel"_s, nullptr, Rect(100, 100, 200, 200));
    auto inPanel = f.add(u"inPanel"_s, panel.get());
    auto a = f.add(u"a"_s, nullptr, Rect(0, 0, 10, 10));
    auto b = f.add(u"b"_s, nullptr, Rect(20, 30, 10, 10));
    b->setAngle(45);

    f.document->deselectAll();
    EXPECT_EQ(f.document->selectedContext(), f.sheet.get());
    f.select({panel.get()});
    EXPECT_EQ(f.document->selectedContext(), panel.get());
    f.select({inPanel.get()});
    EXPECT_EQ(f.document->selectedContext(), panel.get());
    f.select({a.get()});
    EXPECT_EQ(f.document->selectedContext(), f.sheet.get());

    // Selected in the order b, a: the container's order is a, b.
    f.select({b.get(), a.get()});
    EXPECT_EQ(f.names(f.document->_selectedElementsInContextOrder()), QStringList({u"a"_s, u"b"_s}));

    EXPECT_EQ(ComicDocument::_rectEnclosingElements({}), ZeroRect);
    const Rect turned = b->boundsOfTransformedFrame();
    EXPECT_GT(Width(turned), 10.0f);  // the turned bounds, not the frame
    EXPECT_EQ(ComicDocument::_rectEnclosingElements({a, b}), UnionRect(Rect(0, 0, 10, 10), turned));
}

TEST(ElementCommandHelpers, AddedElementJoinsItsContainerTheComicAndTheSelection)
{
    CommandsFixture f(2);
    auto second = f.comic->sheetAtIndex(1);
    auto element = makeModelObject<Element>(Rect(5, 5, 20, 20), second.get(), f.style);
    element->setInitialized(true);
    f.document->_addElement(element);
    EXPECT_EQ(f.document->selectedSheet(), second);
    EXPECT_EQ(second->elements().back(), element);
    EXPECT_GE(f.comic->indexOfElement(element.get()), 0);
    EXPECT_EQ(f.document->selectedObjects(), std::vector<std::shared_ptr<Element>>{element});
    // Plain elements have no sound of their own.
    EXPECT_TRUE(f.sounds.isEmpty());

    auto balloon = makeModelObject<Balloon>(Rect(50, 50, 100, 80), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
    f.document->_addElement(balloon);
    EXPECT_EQ(f.sounds, QStringList{u"Balloon"_s});
    EXPECT_EQ(f.document->selectedSheet(), f.sheet);
}

// ---- Delete ----

TEST(ElementCommands, DeleteLeavesLockedElementsAndIsOneUndoStep)
{
    CommandsFixture f;
    auto a = f.add(u"a"_s);
    auto locked = f.add(u"locked"_s);
    auto c = f.add(u"c"_s);
    locked->setLocked(true);
    f.settle();
    f.select({a.get(), locked.get(), c.get()});
    const int steps = f.undo().undoCount();
    f.sounds.clear();
    f.document->delete_();
    f.settle();
    EXPECT_EQ(childNames(*f.sheet), QStringList{u"locked"_s});
    EXPECT_EQ(f.comic->countOfElements(), 1);
    EXPECT_EQ(f.sounds, QStringList{u"delete"_s});
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    f.undo().undo();
    EXPECT_EQ(childNames(*f.sheet), QStringList({u"a"_s, u"locked"_s, u"c"_s}));
    EXPECT_TRUE(f.comic->validate());
    f.undo().redo();
    EXPECT_EQ(childNames(*f.sheet), QStringList{u"locked"_s});

    // Only locked elements: nothing goes, the sound still plays.
    f.sounds.clear();
    f.select({locked.get()});
    f.document->delete_();
    EXPECT_EQ(childNames(*f.sheet), QStringList{u"locked"_s});
    EXPECT_EQ(f.sounds, QStringList{u"delete"_s});
}

TEST(ElementCommands, GroupAndItsMemberDeletedTogetherUndoAndRedoKeepTheComicValid)
{
    CommandsFixture f;
    auto a = f.add(u"a"_s, nullptr, Rect(0, 0, 20, 20));
    auto b = f.add(u"b"_s, nullptr, Rect(40, 0, 20, 20));
    f.select({a.get(), b.get()});
    f.document->group();
    f.settle();
    auto groupElement = f.document->selectedObjects().front();
    ASSERT_TRUE(groupElement->isGroup());
    // The group and one of its members.
    f.document->selectAllInDocument();
    ASSERT_EQ(f.document->selectedElementCount(), 3u);
    f.document->delete_();
    f.settle();
    EXPECT_TRUE(f.sheet->elements().empty());
    EXPECT_EQ(f.comic->countOfElements(), 0);
    EXPECT_TRUE(f.comic->validate());
    f.undo().undo();
    EXPECT_EQ(f.comic->countOfElements(), 3);
    EXPECT_EQ(static_cast<ElementContext*>(groupElement.get())->countOfElements(), 2);
    EXPECT_TRUE(f.comic->validate());
    f.undo().redo();
    EXPECT_EQ(f.comic->countOfElements(), 0);
    EXPECT_TRUE(f.comic->validate());
    f.undo().undo();
    EXPECT_TRUE(f.comic->validate());
}

// ---- Z-order, locks ----

TEST(ElementCommands, ZOrderTableSkipsLockedElementsAndStopsAtTheEnds)
{
    struct Row
    {
        const char* name;
        void (ComicDocument::*command)();
        QStringList selected;
        QStringList after;
    };
    const std::vector<Row> rows{
        {"forward middle", &ComicDocument::bringForward, {u"b"_s}, {u"a"_s, u"c"_s, u"b"_s, u"d"_s}},
        {"forward frontmost", &ComicDocument::bringForward, {u"d"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"to front", &ComicDocument::bringToFront, {u"a"_s}, {u"b"_s, u"c"_s, u"d"_s, u"a"_s}},
        {"backward middle", &ComicDocument::sendBackward, {u"c"_s}, {u"a"_s, u"c"_s, u"b"_s, u"d"_s}},
        {"backward backmost", &ComicDocument::sendBackward, {u"a"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"to back", &ComicDocument::sendToBack, {u"d"_s}, {u"d"_s, u"a"_s, u"b"_s, u"c"_s}},
        {"locked stays", &ComicDocument::bringToFront, {u"locked"_s}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {"locked skipped", &ComicDocument::sendToBack, {u"c"_s, u"locked"_s}, {u"c"_s, u"a"_s, u"b"_s, u"d"_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandsFixture f;
        std::map<QString, std::shared_ptr<Element>> byName;
        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
            byName[name] = f.add(name);
        if (row.selected.contains(u"locked"_s)) {
            byName[u"b"_s]->setLocked(true);
            byName[u"locked"_s] = byName[u"b"_s];
        }
        f.settle();
        f.document->deselectAll();
        for (const QString& name : row.selected)
            f.document->_changeFromState(f.document->_currentState(), 3, byName[name].get());
        const int steps = f.undo().undoCount();
        (f.document.get()->*row.command)();
        f.settle();
        EXPECT_EQ(childNames(*f.sheet), row.after);
        if (childNames(*f.sheet) != QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s})) {
            EXPECT_EQ(f.undo().undoCount(), steps + 1);
            f.undo().undo();
            EXPECT_EQ(childNames(*f.sheet), QStringList({u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        }
    }
}

TEST(ElementCommands, LockAndUnlockApplyToEverySelectedElement)
{
    CommandsFixture f;
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    b->setLocked(true);
    f.settle();
    f.select({a.get(), b.get()});
    f.sounds.clear();
    f.document->lock();
    f.settle();
    EXPECT_TRUE(a->locked());
    EXPECT_TRUE(b->locked());
    EXPECT_EQ(f.sounds.last(), u"lock"_s);
    f.undo().undo();
    EXPECT_FALSE(a->locked());
    EXPECT_TRUE(b->locked());
    f.sounds.clear();
    f.document->unlock();
    f.settle();
    EXPECT_FALSE(a->locked());
    EXPECT_FALSE(b->locked());
    EXPECT_EQ(f.sounds.last(), u"unlock"_s);
}

// ---- Selection commands ----

TEST(ElementCommands, SelectAllTakesTheCurrentContainerAndSelectAllInDocumentLeavesPanelsClosed)
{
    CommandsFixture f;
    auto panel = f.add<Panel>(u"panel"_s, nullptr, Rect(100, 100, 200, 200));
    auto p1 = f.add(u"p1"_s, panel.get());
    auto p2 = f.add(u"p2"_s, panel.get());
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    f.select({b.get()});
    f.document->group();  // a lone element is not grouped
    f.select({a.get(), b.get()});
    f.document->group();
    f.settle();
    auto groupElement = f.document->selectedObjects().front();
    groupElement->setObjectName(u"group"_s);

    f.select({p1.get()});
    f.document->selectAll();
    EXPECT_EQ(f.selectedNames(), QStringList({u"p1"_s, u"p2"_s}));
    EXPECT_TRUE(f.document->editorIsMultiEditor());

    f.document->deselectAll();
    f.document->selectAll();
    EXPECT_EQ(f.document->selectedElementCount(), 2u);  // the panel and the group
    QStringList names = f.selectedNames();
    names.sort();
    EXPECT_EQ(names, QStringList({u"group"_s, u"panel"_s}));

    f.document->selectAllInDocument();
    names = f.selectedNames();
    names.sort();
    EXPECT_EQ(names, QStringList({u"a"_s, u"b"_s, u"group"_s, u"panel"_s}));

    f.document->deselectAll();
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    EXPECT_FALSE(f.document->editor());

    // One element in the container: it is edited on its own.
    CommandsFixture g;
    auto only = g.add(u"only"_s);
    g.document->deselectAll();
    g.document->selectAll();
    EXPECT_EQ(g.selectedNames(), QStringList{u"only"_s});
    EXPECT_EQ(g.document->editor(), only->editor());
}

// ---- Groups ----

TEST(ElementCommands, GroupingTurnedElementsEnclosesTheirTurnedBoundsAndUngroupingPutsThemBack)
{
    CommandsFixture f;
    auto a = f.add(u"a"_s, nullptr, Rect(10, 10, 40, 20));
    auto b = f.add(u"b"_s, nullptr, Rect(100, 60, 30, 30));
    auto c = f.add(u"c"_s, nullptr, Rect(50, 150, 20, 60));
    auto other = f.add(u"other"_s, nullptr, Rect(300, 300, 10, 10));
    a->setAngle(30);
    c->setAngle(-20);
    f.settle();
    const Rect expected = ComicDocument::_rectEnclosingElements({a, b, c});
    const std::vector<Rect> placed{a->boundsOfTransformedFrame(), b->boundsOfTransformedFrame(),
                                   c->boundsOfTransformedFrame()};
    f.select({c.get(), a.get(), b.get()});
    ASSERT_TRUE(f.document->selectionCanBeGrouped());
    f.sounds.clear();
    const int steps = f.undo().undoCount();
    f.document->group();
    f.settle();
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    ASSERT_EQ(f.sheet->countOfElements(), 2);
    auto groupElement = f.sheet->elements().back();  // on top
    ASSERT_TRUE(groupElement->isGroup());
    EXPECT_EQ(groupElement->frame(), expected);
    EXPECT_EQ(childNames(*static_cast<ElementContext*>(groupElement.get())), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(f.document->selectedObjects(), std::vector<std::shared_ptr<Element>>{groupElement});
    EXPECT_EQ(f.sounds, QStringList{u"GroupElement"_s});
    EXPECT_TRUE(f.comic->validate());

    f.document->ungroup();
    f.settle();
    EXPECT_EQ(f.comic->indexOfElement(groupElement.get()), -1);
    QStringList names = childNames(*f.sheet);
    EXPECT_EQ(names, QStringList({u"other"_s, u"a"_s, u"b"_s, u"c"_s}));
    const std::vector<Rect> back{a->boundsOfTransformedFrame(), b->boundsOfTransformedFrame(),
                                 c->boundsOfTransformedFrame()};
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_NEAR(MidX(back[i]), MidX(placed[i]), 0.01f);
        EXPECT_NEAR(MidY(back[i]), MidY(placed[i]), 0.01f);
    }
    EXPECT_TRUE(f.comic->validate());
    f.undo().undo();
    EXPECT_EQ(f.sheet->countOfElements(), 2);
    EXPECT_TRUE(f.comic->validate());
    f.undo().undo();
    EXPECT_EQ(childNames(*f.sheet), QStringList({u"a"_s, u"b"_s, u"c"_s, u"other"_s}));
    EXPECT_TRUE(f.comic->validate());
}

TEST(ElementCommands, GroupRefusesLockedAndMixedSelections)
{
    CommandsFixture f;
    auto panel = f.add<Panel>(u"panel"_s, nullptr, Rect(100, 100, 200, 200));
    auto inPanel = f.add(u"inPanel"_s, panel.get());
    auto a = f.add(u"a"_s);
    auto b = f.add(u"b"_s);
    b->setLocked(true);
    f.settle();
    f.select({a.get(), b.get()});
    f.document->group();
    f.select({a.get(), inPanel.get()});
    f.document->group();
    EXPECT_EQ(f.sheet->countOfElements(), 3);
    EXPECT_EQ(f.comic->countOfElements(), 4);
}

// Grouping stops where the comic would nest deeper than its XML reads back, even embedded as the
// template of another comic, whose sheets lie deeper in the file: the deepest nesting grouping
// makes, around a panel with a picture and a balloon with a gradient fill, is written and read.
TEST(ElementCommands, GroupingStopsAtTheDeepestNestingThatReadsBack)
{
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    CommandsFixture f;
    auto panel = f.add<Panel>(u"panel"_s, nullptr, Rect(0, 0, 100, 100));
    auto inPanel = f.add(u"inPanel"_s, panel.get(), Rect(10, 10, 20, 20));
    auto balloon = makeModelObject<Balloon>(Rect(120, 0, 80, 60), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
    f.sheet->addElement(balloon);
    f.comic->addElement(balloon);
    auto gradient = std::make_shared<DWGradient>();
    for (const auto& element : std::initializer_list<std::shared_ptr<Element>>{inPanel, balloon}) {
        element->setIntValue(1, StyleFillType);
        element->setValueForKey(QVariant::fromValue(gradient), StyleFillGradient);
    }
    f.settle();

    std::shared_ptr<Element> outer = panel;
    std::shared_ptr<Element> next = balloon;
    for (int i = 0; i < 2 * GroupElement::kMaxNesting; ++i) {
        f.select({outer.get(), next.get()});
        f.document->group();
        f.settle();
        const auto selected = f.document->selectedObjects();
        if (selected.size() != 1)
            break;
        outer = selected.front();
        next = f.add(u"e%1"_s.arg(i), nullptr, Rect(220 + i, 0, 10, 10));
    }
    ASSERT_EQ(deepestNesting(*f.sheet), GroupElement::kMaxNesting);
    EXPECT_FALSE(f.document->selectionCanBeGrouped());

    QVariantList warnings;
    const QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(f.comic.get());
    ASSERT_FALSE(xml.isEmpty());
    auto back = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithData(xml, &warnings));
    ASSERT_TRUE(back);
    EXPECT_EQ(deepestNesting(*back->sheetAtIndex(0)), GroupElement::kMaxNesting);

    // The same comic as the template of another.
    back->setIsTheme(true);
    auto built = makeModelObject<Comic>(back, QUrl::fromLocalFile(u"/nowhere/Deep.fyntpl"_s), nullptr);
    const QByteArray builtXML = DWXMLArchiver::archivedDataWithRootObject(built.get());
    ASSERT_FALSE(builtXML.isEmpty());
    auto builtBack = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithData(builtXML, &warnings));
    ASSERT_TRUE(builtBack && builtBack->theme());
    EXPECT_EQ(deepestNesting(*builtBack->theme()->sheetAtIndex(0)), GroupElement::kMaxNesting);
    EXPECT_TRUE(warnings.isEmpty());
    for (const auto& comic : {builtBack, built, back})
        comic->clean();
}

// ---- Fonts ----

TEST(ElementCommands, LetteringSizeStepsOnlyWhenTheFontKeepsItsName)
{
    CommandsFixture f;
    auto lettering = makeModelObject<Lettering>(Rect(20, 20, 200, 80), f.sheet.get(),
                                                f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Lettering"_s));
    lettering->setObjectName(u"title"_s);
    f.document->_addElement(lettering);
    // Two installed families, whatever this machine has.
    const QStringList families = QFontDatabase::families();
    ASSERT_GE(families.size(), 2);
    const QString family = families.front();
    const QString otherFamily = families.back();
    QFont start(family);
    start.setPointSizeF(24);
    lettering->setValueForKey(QVariant::fromValue(start), StyleFontFont);
    f.settle();
    f.select({lettering.get()});
    FontManager& fonts = FontManager::sharedFontManager();
    const auto changeFont = [&] { f.document->changeFont(); };

    struct Row
    {
        const char* name;
        std::function<void()> change;
        float size;
        QString family;
        QStringList calls;
    };
    const std::vector<Row> rows{
        {"panel size up", [&] { fonts.setSelectedFont(start); QFont g = start; g.setPointSizeF(36); fonts.setPanelFont(g, changeFont); },
         36, family, {u"changeFontSize title 3"_s}},
        {"toolbar smaller", [&] { f.document->toolbarSmaller(); }, 24, family, {u"changeFontSize title 4"_s}},
        {"toolbar bigger", [&] { f.document->toolbarBigger(); }, 36, family, {u"changeFontSize title 3"_s}},
        {"family change", [&] { QFont g = lettering->valueForKey(StyleFontFont).value<QFont>(); fonts.setSelectedFont(g);
                                g.setFamily(otherFamily); fonts.setPanelFont(g, changeFont); },
         36, otherFamily, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        f.link->calls.clear();
        const int steps = f.undo().undoCount();
        row.change();
        f.settle();
        const QFont now = lettering->valueForKey(StyleFontFont).value<QFont>();
        EXPECT_EQ(now.pointSizeF(), row.size);
        EXPECT_EQ(now.family(), row.family);
        EXPECT_EQ(f.link->calls, row.calls);
        EXPECT_EQ(f.undo().undoCount(), steps + 1);
    }
    f.undo().undo();
    EXPECT_EQ(lettering->valueForKey(StyleFontFont).value<QFont>().family(), family);
}

// ---- Parts, pictures, extras ----

TEST(ElementCommands, AddPartCopiesTheSelectedPartBesideItOrTheFirstPart)
{
    CommandsFixture f;
    auto balloon = makeModelObject<Balloon>(Rect(50, 50, 150, 100), f.sheet.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
    f.document->_addElement(balloon);
    f.settle();
    const size_t parts = balloon->parts().size();
    ASSERT_GE(parts, 1u);
    const auto first = balloon->parts().front();
    f.sounds.clear();
    f.document->addPartToCompoundElement(nullptr);
    f.settle();
    ASSERT_GT(balloon->parts().size(), parts);
    EXPECT_EQ(f.sounds, QStringList{u"addpart"_s});
    EXPECT_TRUE(f.link->calls.contains(u"setSelectedPart"_s));
    // The copy does not lie on the part it was copied from.
    bool found = false;
    for (const auto& part : balloon->parts())
        if (part != first && part->metaObject() == first->metaObject() && part->frame().size == first->frame().size) {
            found = true;
            EXPECT_NE(part->frame().origin, first->frame().origin);
        }
    EXPECT_TRUE(found);
    f.undo().undo();
    EXPECT_EQ(balloon->parts().size(), parts);

    // Nothing selected and no element given: nothing happens.
    f.document->deselectAll();
    f.sounds.clear();
    f.document->addPartToCompoundElement(nullptr);
    EXPECT_TRUE(f.sounds.isEmpty());
}

TEST(ElementCommands, PicturesFromAnotherDocumentAreCopiedOnceUnderANewID)
{
    RecordingAlerts alerts;
    CommandsFixture other;
    other.document->setDisplayName(u"Other"_s);
    CommandsFixture f;
    f.document->setDisplayName(u"Mine"_s);
    const QString otherUUID = other.document->addImageResource(
        QUrl::fromLocalFile(writePicture(other.document->filePathInTempFolder(u"photo.png"_s))));
    ASSERT_FALSE(otherUUID.isEmpty());
    const QString mineUUID = f.document->addImageResource(
        QUrl::fromLocalFile(writePicture(f.document->filePathInTempFolder(u"own.png"_s))));
    const auto imageStyle = f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s);
    auto foreign = makeModelObject<Image>(otherUUID, Rect(0, 0, 30, 20), f.sheet.get(), imageStyle);
    auto own = makeModelObject<Image>(mineUUID, Rect(0, 0, 30, 20), f.sheet.get(), imageStyle);
    // A panel holding the foreign picture: taken over through the container.
    auto panel = makeModelObject<Panel>(f.comic.get(), Rect(0, 0, 100, 100), f.sheet.get(),
                                        f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s));
    auto nested = makeModelObject<Image>(otherUUID, Rect(0, 0, 30, 20), panel.get(), imageStyle);
    panel->addElement(nested);

    const int before = int(QDir(f.document->tempFolder()).entryList(QDir::Files).size());
    f.document->_adjustPastedElementContent(foreign.get());
    const QString taken = foreign->imageID();
    EXPECT_NE(taken, otherUUID);
    EXPECT_EQ(ResourcesManager::sharedResourcesManager().providerForResourceUUID(taken, kResourceTypeImage),
              f.document->sharedImageStore());
    EXPECT_EQ(QDir(f.document->tempFolder()).entryList(QDir::Files).size(), before + 1);
    // Once: it is this document's own now.
    f.document->_adjustPastedElementContent(foreign.get());
    EXPECT_EQ(foreign->imageID(), taken);
    f.document->_adjustPastedElementContent(own.get());
    EXPECT_EQ(own->imageID(), mineUUID);
    EXPECT_EQ(QDir(f.document->tempFolder()).entryList(QDir::Files).size(), before + 1);
    f.document->_adjustPastedElementContent(panel.get());
    EXPECT_NE(nested->imageID(), otherUUID);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ElementCommands, ANamedFileIsTakenOverOnlyWhenItIsAPicture)
{
    RecordingAlerts alerts;
    CommandsFixture f;
    f.document->setDisplayName(u"Taker"_s);
    QTemporaryDir outside;
    const QString picture = writePicture(outside.filePath(u"elsewhere.png"_s));
    const QString secret = outside.filePath(u"id_key"_s);
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-----BEGIN PRIVATE KEY-----\nnot a picture\n");
    }
    const QString disguised = outside.filePath(u"key.png"_s);
    ASSERT_TRUE(QFile::copy(secret, disguised));
    const auto imageStyle = f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s);
    auto source = makeModelObject<Image>(u"no-provider"_s, Rect(0, 0, 30, 20), f.sheet.get(), imageStyle);
    // An element as another program's archive would bring it: naming a file, no provider.
    const auto naming = [&](const QString& path) {
        return readPartialArchive<Image>(u"Image"_s, [&](Coder& coder) {
            source->encodeWithCoder(coder);
            coder.encodeValue(QVariant(QUrl::fromLocalFile(path)), u"_imageURL"_s);
        });
    };
    struct Row
    {
        const char* name;
        QString path;
        bool taken;
    };
    const std::vector<Row> rows{
        {"picture", picture, true},
        {"private key", secret, false},
        {"key named like a picture", disguised, false},
        {"device", u"/dev/zero"_s, false},
        {"folder", outside.path(), false},
        {"missing", outside.filePath(u"gone.png"_s), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        const auto element = naming(row.path);
        ASSERT_TRUE(element);
        const QStringList before = QDir(f.document->tempFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        f.document->_adjustPastedElementContent(element.get());
        const QStringList after = QDir(f.document->tempFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        if (row.taken) {
            EXPECT_NE(element->imageID(), u"no-provider"_s);
            EXPECT_EQ(after.size(), before.size() + 1);
        } else {
            EXPECT_EQ(element->imageID(), u"no-provider"_s);
            EXPECT_EQ(after, before);
            EXPECT_TRUE(log.contains(u"picture not taken over"_s)) << log.lines().join(u'\n').toStdString();
        }
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ElementCommands, ExtrasResetsAndImageEditingReachTheSelectedPictures)
{
    CommandsFixture f;
    f.document->setDisplayName(u"Extras"_s);
    const QString uuid = f.document->addImageResource(
        QUrl::fromLocalFile(writePicture(f.document->filePathInTempFolder(u"extra.png"_s))));
    const auto imageStyle = f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s);
    auto photo = makeModelObject<Image>(uuid, Rect(0, 0, 30, 20), f.sheet.get(), imageStyle);
    photo->setObjectName(u"photo"_s);
    f.document->_addElement(photo);
    auto plain = f.add(u"plain"_s);
    f.settle();

    photo->setFrame(Rect(0, 0, 90, 20));
    f.settle();
    ASSERT_FALSE(photo->atOriginalAspectRatio());
    f.select({photo.get(), plain.get()});
    f.document->resetElementsToOriginalAspectRatio();
    f.settle();
    EXPECT_TRUE(photo->atOriginalAspectRatio());
    photo->setFrame(Rect(0, 0, 60, 40));
    f.settle();
    f.document->resetElementsToOriginalSize();
    f.settle();
    EXPECT_TRUE(photo->atOriginalSize());

    f.document->editImageInNixel();  // two selected: nothing
    EXPECT_TRUE(f.link->calls.isEmpty());
    f.select({photo.get()});
    f.document->editImageInNixel();
    EXPECT_EQ(f.link->calls, QStringList{u"openInNixel photo"_s});

    const int steps = f.undo().undoCount();
    f.document->addElementToExtras();
    f.settle();
    ASSERT_EQ(f.comic->countOfExtras(), 1);
    EXPECT_NE(f.comic->extras().front().get(), photo.get());
    EXPECT_EQ(qobject_cast<Image*>(f.comic->extras().front().get())->imageID(), uuid);
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    f.undo().undo();
    EXPECT_EQ(f.comic->countOfExtras(), 0);
}

// ---- Switches and dialogs ----

TEST(ElementCommands, FocusSpellingUndoRedoAndTheComicSettingsDialog)
{
    CommandsFixture f;
    auto a = f.add(u"a"_s);
    f.settle();
    f.document->focus();
    EXPECT_TRUE(f.document->focusMode());
    f.document->focus();
    EXPECT_FALSE(f.document->focusMode());
    f.document->focus();
    f.document->unfocus();
    f.document->unfocus();
    EXPECT_FALSE(f.document->focusMode());

    const bool spelling = f.comic->viewSettings()->checkSpelling();
    f.document->toggleContinuousSpellChecking();
    EXPECT_NE(f.comic->viewSettings()->checkSpelling(), spelling);

    f.select({a.get()});
    f.document->delete_();
    f.settle();
    EXPECT_EQ(f.comic->countOfElements(), 0);
    f.document->fyUndo();
    EXPECT_EQ(f.comic->countOfElements(), 1);
    f.document->fyRedo();
    EXPECT_EQ(f.comic->countOfElements(), 0);

    f.document->formatComic();
    QDialog* dialog = f.document->formatComicWindow();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->findChild<QSpinBox*>(u"effectiveDPI"_s)->setValue(150);
    dialog->findChild<QDoubleSpinBox*>(u"gridSpacingInterval"_s)->setValue(24);
    f.document->okFormatComic();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.comic->effectiveDPI(), 150);
    EXPECT_FLOAT_EQ(f.comic->viewSettings()->gridSpacingInterval(), 24.0f);
    // Made once and kept.
    f.document->formatComic();
    EXPECT_EQ(f.document->formatComicWindow(), dialog);
    EXPECT_EQ(dialog->findChild<QSpinBox*>(u"effectiveDPI"_s)->value(), 150);
    dialog->reject();
}

TEST(ElementCommands, AddPartCopiesThePartSelectedInTheCompoundEditor)
{
    CompoundEditor::registerEditors();
    {
        CommandsFixture f;
        f.document->setEditorLink(nullptr);  // the canvas's editors themselves
        auto balloon = makeModelObject<Balloon>(Rect(50, 50, 150, 100), f.sheet.get(),
                                                f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
        f.document->_addElement(balloon);
        f.settle();
        auto editor = std::dynamic_pointer_cast<CompoundEditor>(balloon->editor());
        ASSERT_TRUE(editor);
        std::shared_ptr<Part> tail;
        for (const auto& part : balloon->parts())
            if (qobject_cast<TailPart*>(part.get()))
                tail = part;
        ASSERT_TRUE(tail);
        const int tails = balloon->countPartsOfClass(TailPart::staticMetaObject);
        editor->setSelectedPart(tail.get());
        // The canvas's compound editor asks with its element.
        f.document->addPartToCompoundElement(balloon.get());
        f.settle();
        EXPECT_EQ(balloon->countPartsOfClass(TailPart::staticMetaObject), tails + 1);
        EXPECT_EQ(editor->selectedPart(), nullptr);
        EXPECT_TRUE(f.comic->validate());
    }
    EditorServices::unregisterFactory(u"CompoundElement"_s);
    EditorServices::unregisterFactory(u"Caption"_s);
}

// Every command is one undo step: undo gives the comic's archive from before, redo the one
// from after.
TEST(ElementCommands, EveryCommandUndoesAndRedoesAsOneStep)
{
    Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
    struct Row
    {
        const char* name;
        QStringList select;
        std::function<void(ComicDocument&)> command;
    };
    const std::vector<Row> rows{
        {"delete", {u"a"_s, u"c"_s}, [](ComicDocument& d) { d.delete_(); }},
        {"bring forward", {u"a"_s}, [](ComicDocument& d) { d.bringForward(); }},
        {"bring to front", {u"a"_s, u"b"_s}, [](ComicDocument& d) { d.bringToFront(); }},
        {"send backward", {u"c"_s}, [](ComicDocument& d) { d.sendBackward(); }},
        {"send to back", {u"c"_s}, [](ComicDocument& d) { d.sendToBack(); }},
        {"group", {u"a"_s, u"b"_s, u"c"_s}, [](ComicDocument& d) { d.group(); }},
        {"lock", {u"a"_s, u"b"_s}, [](ComicDocument& d) { d.lock(); }},
        {"bigger", {u"balloon"_s}, [](ComicDocument& d) { d.toolbarBigger(); }},
        {"add part", {u"balloon"_s}, [](ComicDocument& d) { d.addPartToSelectedCompoundElement(); }},
        {"extras", {u"b"_s}, [](ComicDocument& d) { d.addElementToExtras(); }},
        {"add page", {}, [](ComicDocument& d) { d.addPage(); }},
        {"add spread", {}, [](ComicDocument& d) { d.addTwoPageSpread(); }},
        {"grid page", {}, [](ComicDocument& d) { d.addPageWithGrid(3, 2, 8); }},
        {"delete page", {}, [](ComicDocument& d) { d.deletePage(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandsFixture f(1);
        std::map<QString, std::shared_ptr<Element>> byName;
        for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
            byName[name] = f.add(name, nullptr, Rect(20.0f * float(byName.size()), 10, 40, 30));
        byName[u"a"_s]->setAngle(20);
        auto balloon = makeModelObject<Balloon>(Rect(50, 200, 150, 100), f.sheet.get(),
                                                f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s));
        balloon->setObjectName(u"balloon"_s);
        f.document->_addElement(balloon);
        byName[u"balloon"_s] = balloon;
        f.document->selectSheet(f.sheet.get());
        f.document->deselectAll();
        for (const QString& name : row.select)
            f.document->_changeFromState(f.document->_currentState(), 3, byName[name].get());
        f.settle();
        const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.comic.get());
        const int steps = f.undo().undoCount();
        row.command(*f.document);
        f.settle();
        const QByteArray after = DWXMLArchiver::archivedDataWithRootObject(f.comic.get());
        EXPECT_NE(after, before);
        EXPECT_EQ(f.undo().undoCount(), steps + 1);
        f.undo().undo();
        EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.comic.get()), before);
        EXPECT_TRUE(f.comic->validate());
        f.undo().redo();
        EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.comic.get()), after);
        EXPECT_TRUE(f.comic->validate());
    }
    Comic::setRevisionDateForTesting(std::nullopt);
}
