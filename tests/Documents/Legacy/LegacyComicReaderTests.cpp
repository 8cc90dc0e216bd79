/*
 * Builds small comics in the older XML format, runs them through LegacyComicReader and checks the
 * model that comes out. The helper functions nest settings inside items and items inside a page,
 * and Read parses the result, keeping the comic together with the log lines written meanwhile.
 * Expected positions therefore include the default margins of 10 and 20 unless a test passes its
 * own settings. Items the reader passes over or drops are recognised by their log lines, and data
 * that is not XML by a null comic.
 */
#include "Documents/Legacy/LegacyComicReader.h"

#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/PageSettings.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TailPart.h"
#include "Model/TextPart.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Styles/Stylesheet.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The value is pasted in as it stands, without escaping, so it must already be valid XML text.
QByteArray setting(const char* name, const QByteArray& value)
{
    return "<setting name=\"" + QByteArray(name) + "\">" + value + "</setting>";
}

// The frame is raw attribute text: it may carry an angle, or be empty for items placed by points.
// Children follow the attributes block and may be a text, points or an elements list.
QByteArray item(const char* type, const char* oid, const char* frame, const QByteArray& attributes = {},
                const QByteArray& children = {})
{
    return "<element type=\"" + QByteArray(type) + "\" oid=\"" + oid + "\" " + frame + "><attributes>" + attributes +
           "</attributes>" + children + "</element>";
}

// One page around the given items. Passing attributes replaces the default margins altogether, so
// such a comic has only the settings named in the call.
QByteArray comicXML(const QByteArray& items, const QByteArray& attributes = setting("leftMargin", "10") +
                                                                            setting("topMargin", "20"))
{
    return "<comic><attributes>" + attributes + "</attributes><pages><element oid=\"page1\"><elements>" + items +
           "</elements></element></pages></comic>";
}

// The three constants form one balloon. Bubble and tail are not nested in it but name it through
// their master setting, b1, so a test can put them in any order. The bubble's type, whisper,
// deliberately differs from the balloon's.
const QByteArray kSpeechBalloon =
    item("balloon", "b1", "x=\"50\" y=\"60\" w=\"200\" h=\"100\"", setting("type", "speech"));
const QByteArray kBubble = item("subballoon", "s1", "x=\"70\" y=\"70\" w=\"100\" h=\"50\"",
                                setting("master", "b1") + setting("type", "whisper"),
                                "<text><tspan style=\"\">Hello</tspan></text>");
const QByteArray kTail = item("balloontail", "t1", "x=\"90\" y=\"150\" w=\"10\" h=\"10\"", setting("master", "b1"));

// Reads one comic and keeps it for the checks. Members are made before the constructor's body
// runs, so the log is already being captured when the reader starts.
struct Read
{
    LogCapture log;
    std::shared_ptr<Comic> comic;
    explicit Read(const QByteArray& xml)
    {
        LegacyComicReader reader;
        comic = reader.comicWithTheme(makeModelObject<Comic>(), QUrl(), nullptr, xml);
    }
    ~Read()
    {
        // The comic is null when reading failed, and then there is nothing to clean.
        if (comic)
            comic->clean();
    }
    // Needs a comic with at least one page; one read from an empty comic element has no sheet at
    // index 0.
    Sheet& sheet() const { return *comic->sheetAtIndex(0); }
    // Collects the elements of one class in the comic's order, which lets tests tell captions or
    // balloons apart by index. The cast also accepts subclasses.
    template <typename T>
    std::vector<std::shared_ptr<T>> all() const
    {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& element : comic->elements())
            if (auto typed = std::dynamic_pointer_cast<T>(element))
                found.push_back(typed);
        return found;
    }
};

} // namespace

TEST(LegacyComicReaderTests, ComicSettings)
{
    // Each margin has its own value, so two settings read into each other's place would show.
    const QByteArray attributes = setting("pageSize", "{500, 700}") + setting("leftMargin", "12.5") +
                                  setting("rightMargin", "3") + setting("topMargin", "4") +
                                  setting("bottomMargin", "5") + setting("gridInterval", "16") +
                                  setting("showAlignmentGuides", "1") + setting("showGrid", "1") +
                                  setting("snapToGrid", "0") + setting("pageName", "ignored");
    Read read(comicXML({}, attributes));
    ASSERT_TRUE(read.comic);
    const auto page = read.comic->pageSettings();
    EXPECT_EQ(page->pageSize(), Size(500, 700));
    EXPECT_FLOAT_EQ(page->leftMargin(), 12.5f);
    EXPECT_FLOAT_EQ(page->rightMargin(), 3);
    EXPECT_FLOAT_EQ(page->topMargin(), 4);
    EXPECT_FLOAT_EQ(page->bottomMargin(), 5);
    const auto view = read.comic->viewSettings();
    EXPECT_FLOAT_EQ(view->gridSpacingInterval(), 16);
    EXPECT_TRUE(view->sglEnabled());
    EXPECT_TRUE(view->gridEnabled());
    EXPECT_FALSE(view->snapEnabled());
    ASSERT_EQ(read.comic->countOfSheets(), 1);
    EXPECT_EQ(read.sheet().size(), Size(500, 700));
    EXPECT_FALSE(read.sheet().isTwoPageSpread());

    // Only the text 1 means portrait; 0 and any other number tried here, such as 2, give
    // landscape.
    for (const auto& [text, orientation] : std::vector<std::pair<QByteArray, unsigned>>{
             {"1", PageSettings::Portrait}, {"0", PageSettings::Landscape}, {"2", PageSettings::Landscape}}) {
        Read again(comicXML({}, setting("portraitMode", text)));
        EXPECT_EQ(again.comic->pageSettings()->orientation(), orientation) << text.constData();
    }
}

TEST(LegacyComicReaderTests, ItemsOfEveryKind)
{
    // The image is nested in the panel, but its position is written in page coordinates like the
    // panel's own.
    const QByteArray panel = item("panel", "p1", "x=\"100\" y=\"100\" w=\"300\" h=\"200\" angle=\"0\"",
                                  setting("lock", "1"),
                                  "<elements>" +
                                      item("image", "i1", "x=\"110\" y=\"120\" w=\"50\" h=\"40\"",
                                           setting("imageName", "Photo 1.jpg") + setting("flipVertical", "1") +
                                               setting("brightness", "0.25")) +
                                      "</elements>");
    const QByteArray caption = item("caption", "c1", "x=\"0\" y=\"0\" w=\"80\" h=\"30\"",
                                    setting("hmargin", "4") + setting("vmargin", "6"),
                                    "<text><tspan style=\"\">Meanwhile</tspan></text>");
    const QByteArray plainCaption = item("caption", "c2", "x=\"0\" y=\"40\" w=\"80\" h=\"30\"");
    // The lettering has no frame attributes; its place comes from the six envelope points alone.
    const QByteArray lettering = item("lettering", "l1", "", setting("text", "BOOM"),
                                      "<points><point x=\"10\" y=\"10\"/><point x=\"110\" y=\"10\"/>"
                                      "<point x=\"110\" y=\"60\"/><point x=\"10\" y=\"60\"/>"
                                      "<point x=\"60\" y=\"0\"/><point x=\"60\" y=\"70\"/></points>");
    Read read(comicXML(panel + caption + plainCaption + lettering + item("gizmo", "g1", "")));
    ASSERT_TRUE(read.comic);
    // An unknown type costs only a log line; the items around it are still read.
    EXPECT_TRUE(read.log.contains(u"unmatched element type: gizmo"_s));

    ASSERT_EQ(read.all<Panel>().size(), 1u);
    const auto thePanel = read.all<Panel>().front();
    // Moved by the margins into the sheet, whose single page starts at the sheet's own x.
    const float pageX = read.sheet().frame().origin.x;
    // The margins are added to the position only: 100 + 10 and 100 + 20, while the size stays 300
    // by 200.
    EXPECT_EQ(thePanel->frame(), Rect(pageX + 110, 120, 300, 200));
    EXPECT_TRUE(thePanel->locked());
    ASSERT_EQ(read.all<Image>().size(), 1u);
    const auto image = read.all<Image>().front();
    EXPECT_EQ(image->imageID(), u"Photo 1.jpg"_s);
    EXPECT_TRUE(image->verticallyFlipped());
    EXPECT_FLOAT_EQ(image->floatValueForKey(u"image_brightness"_s), 0.25f);
    // 110 - 100 = 10 and 120 - 100 = 20. Both frames move by the same margins, so these cancel
    // out.
    EXPECT_EQ(image->frame(), Rect(10, 20, 50, 40));   // relative to its panel

    const auto captions = read.all<Caption>();
    ASSERT_EQ(captions.size(), 2u);
    // Two margins in the file, 4 and 6, end in one value, here 6. The caption with neither gets 0.
    EXPECT_FLOAT_EQ(captions[0]->floatValueForKey(u"text_margin"_s), 6);
    EXPECT_FLOAT_EQ(captions[1]->floatValueForKey(u"text_margin"_s), 0);
    EXPECT_EQ(captions[0]->textParts().front()->text().string(), u"Meanwhile"_s);

    ASSERT_EQ(read.all<Lettering>().size(), 1u);
    const auto theLettering = read.all<Lettering>().front();
    EXPECT_EQ(theLettering->textParts().front()->text().string(), u"BOOM"_s);
    // The leftmost envelope point is at 10, and the left margin adds another 10.
    EXPECT_NEAR(theLettering->frame().origin.x, pageX + 20, 0.5);   // bounds of the envelope, moved
    EXPECT_TRUE(theLettering->parts().front()->isBILBed());
}

// Bubble and tail refer to a balloon that may come later in the file, so the reader has to hold
// them until it appears. Both orders must end in the same model.
TEST(LegacyComicReaderTests, BubblesAndTailsFindTheirBalloonInEitherOrder)
{
    Read after(comicXML(kSpeechBalloon + kBubble + kTail));
    Read before(comicXML(kBubble + kTail + kSpeechBalloon));
    for (Read* read : {&after, &before}) {
        ASSERT_EQ(read->all<Balloon>().size(), 1u);
        const auto balloon = read->all<Balloon>().front();
        ASSERT_EQ(balloon->bubbles().size(), 1u);
        ASSERT_EQ(balloon->tails().size(), 1u);
        EXPECT_EQ(balloon->bubbles().front()->text().string(), u"Hello"_s);
        EXPECT_EQ(balloon->bubbles().front()->valueForKey(u"shape_shapeID"_s).toString(), u"smartShape1"_s);
        // The tail's master is the balloon, but in the model it hangs on the balloon's bubble.
        EXPECT_EQ(balloon->tails().front()->bubble(), balloon->bubbles().front());
        EXPECT_FALSE(read->log.contains(u"unexpected orphan"_s));
    }
    // The bubble: moved against the balloon's old position, then grown by a tenth on each side;
    // the balloon then fits its parts.
    const float pageX = after.sheet().frame().origin.x;
    const auto balloonAfter = after.all<Balloon>().front();
    const auto balloonBefore = before.all<Balloon>().front();
    EXPECT_EQ(balloonAfter->frame().origin, Point(pageX + 10 + 50 + 10, 20 + 60 - 15));
    // A tenth of the old size is added on each side: 100 + 2 * 10 = 120 and 50 + 2 * 5 = 60.
    EXPECT_EQ(balloonAfter->bubbles().front()->frame().size, Size(120, 60));
    // Frames and tail tip are compared between the two comics, so a part that waited must not be
    // shifted differently from one placed at once.
    EXPECT_EQ(balloonBefore->frame(), balloonAfter->frame());
    EXPECT_EQ(balloonBefore->bubbles().front()->frame(), balloonAfter->bubbles().front()->frame());
    EXPECT_EQ(balloonBefore->tails().front()->head(), balloonAfter->tails().front()->head());
}

TEST(LegacyComicReaderTests, ThoughtTailsOnlyForThoughtBalloons)
{
    const QByteArray thought = item("balloon", "b2", "x=\"300\" y=\"60\" w=\"100\" h=\"100\"", setting("type", "thought"));
    const QByteArray thoughtBubble =
        item("subballoon", "s2", "x=\"300\" y=\"60\" w=\"100\" h=\"50\"", setting("master", "b2") + setting("type", "thought"));
    const QByteArray thoughtTail = item("balloontail", "t2", "x=\"300\" y=\"200\" w=\"10\" h=\"10\"", setting("master", "b2"));
    // The speech balloon's tail waits for its bubble until after the thought balloon was read.
    Read read(comicXML(kTail + kSpeechBalloon + thought + thoughtBubble + thoughtTail + kBubble));
    const auto balloons = read.all<Balloon>();
    ASSERT_EQ(balloons.size(), 2u);
    ASSERT_EQ(balloons[0]->tails().size(), 1u);
    ASSERT_EQ(balloons[1]->tails().size(), 1u);
    // The kind of tail must follow the tail's own balloon. The speech tail comes first in the file
    // and its bubble last, so a reader going by the balloon read most recently would give it the
    // thought tail.
    EXPECT_NE(balloons[0]->tails().front()->valueForKey(u"balloon_tailID"_s).toString(), u"smartTail0"_s);
    EXPECT_EQ(balloons[1]->tails().front()->valueForKey(u"balloon_tailID"_s).toString(), u"smartTail0"_s);
    EXPECT_EQ(balloons[1]->bubbles().front()->valueForKey(u"shape_shapeID"_s).toString(), u"smartShape20"_s);
    EXPECT_EQ(balloons[1]->bubbles().front()->intValueForKey(u"shape_pointCount"_s), 10);

    // The zero width makes the whole frame unusable, so the x of 50 and y of 60 are dropped along
    // with it. With no bubble or tail there are no parts whose bounds could replace that frame.
    Read whisper(comicXML(item("balloon", "b1", "x=\"50\" y=\"60\" w=\"0\" h=\"100\"", setting("type", "whisper"))));
    ASSERT_EQ(whisper.all<Balloon>().size(), 1u);
    EXPECT_EQ(whisper.all<Balloon>().front()->valueForKey(u"stroke_dashID"_s).toString(), u"Dash 01"_s);
    EXPECT_TRUE(whisper.all<Balloon>().front()->parts().empty());
    // No width: 100 by 100 at the page offset.
    EXPECT_EQ(whisper.all<Balloon>().front()->frame().origin, Point(whisper.sheet().frame().origin.x + 10, 20));
    EXPECT_FLOAT_EQ(whisper.all<Balloon>().front()->frame().size.width, 100);
}

// Two ways to lose a balloon: the master exists but is a panel, or it never appears. The second
// can be known only once all items are read, since a balloon may follow its parts.
TEST(LegacyComicReaderTests, PartsWithoutTheirBalloonAreDropped)
{
    const QByteArray panel = item("panel", "p9", "x=\"0\" y=\"0\" w=\"100\" h=\"100\"");
    const QByteArray onPanel = item("subballoon", "s9", "x=\"0\" y=\"0\" w=\"10\" h=\"10\"", setting("master", "p9"));
    const QByteArray tailOnPanel = item("balloontail", "t9", "x=\"0\" y=\"0\" w=\"10\" h=\"10\"", setting("master", "p9"));
    const QByteArray lost = item("balloontail", "t8", "x=\"0\" y=\"0\" w=\"10\" h=\"10\"", setting("master", "nowhere"));
    Read read(comicXML(panel + onPanel + tailOnPanel + lost));
    ASSERT_TRUE(read.comic);
    EXPECT_TRUE(read.log.contains(u"bubble whose master \"p9\" is not a balloon"_s));
    EXPECT_TRUE(read.log.contains(u"tail whose master \"p9\" is not a balloon"_s));
    EXPECT_TRUE(read.log.contains(u"balloon \"nowhere\" never comes"_s));
    EXPECT_EQ(read.all<Panel>().size(), 1u);
    // Only the panel is left; none of the three dropped parts may remain as an element of its own.
    EXPECT_EQ(read.comic->countOfElements(), 1);
}

TEST(LegacyComicReaderTests, StylesheetAndStylesFromTheFile)
{
    // The file groups its styles under Cell, while the model looks them up under Panel, so the
    // reader has to translate the group's name. The XML is written out because the helpers have no
    // place for a stylesheet.
    const QByteArray xml =
        "<comic><stylesheet><styles name=\"Cell\"><style name=\"Thick\">"
        "<setting name=\"Cell.FrameWidth\">7</setting></style></styles></stylesheet><pages><element oid=\"p\">"
        "<elements><element type=\"panel\" oid=\"1\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"><style name=\"Thick\"/>"
        "</element><element type=\"panel\" oid=\"2\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"><style name=\"Missing\"/>"
        "</element></elements></element></pages></comic>";
    Read read(xml);
    ASSERT_TRUE(read.comic);
    // The stylesheet read from the file must point back to the comic that now holds it.
    EXPECT_EQ(read.comic->stylesheet()->comic(), read.comic.get());
    const auto panels = read.all<Panel>();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0]->style(), read.comic->stylesheet()->styleWithName(u"Thick"_s, u"Panel"_s));
    // A style name the file never defines falls back to the default panel style, and the panel
    // itself is kept.
    EXPECT_EQ(panels[1]->style(), read.comic->stylesheet()->styleWithName(u"default"_s, u"Panel"_s));
}

TEST(LegacyComicReaderTests, BrokenDataGivesNoComic)
{
    // No data, XML cut off inside a tag, and plain text: each must give null rather than a
    // half-filled comic.
    for (const QByteArray& data : {QByteArray(), QByteArray("<comic"), QByteArray("no xml at all")}) {
        LogCapture log;
        LegacyComicReader reader;
        EXPECT_FALSE(reader.comicWithTheme(makeModelObject<Comic>(), QUrl(), nullptr, data)) << data.constData();
    }
    // Well-formed XML without pages is not an error: it gives a comic with no sheets.
    Read empty("<comic/>");
    ASSERT_TRUE(empty.comic);
    EXPECT_EQ(empty.comic->countOfSheets(), 0);
}

TEST(LegacyComicReaderTests, IrregularPanelsTakeTheirOutlineFromThePointSlots)
{
    // Nine points are given although the count says 4: the count is the number of corners, and the
    // even slots hold them, here (0, 0), (100, 0), (100, 80) and (0, 80).
    const QByteArray points = "<points count=\"4\"><point x=\"0\" y=\"0\"/><point x=\"50\" y=\"0\"/>"
                              "<point x=\"100\" y=\"0\"/><point x=\"100\" y=\"50\"/><point x=\"100\" y=\"80\"/>"
                              "<point x=\"50\" y=\"80\"/><point x=\"0\" y=\"80\"/><point x=\"0\" y=\"40\"/>"
                              "<point x=\"999\" y=\"999\"/></points>";
    Read irregular(comicXML(item("panel", "1", "x=\"0\" y=\"0\" w=\"100\" h=\"80\"", setting("irregular", "1"), points)));
    // The same points with the flag off: the irregular setting, not the presence of points,
    // decides whether the panel gets an outline.
    Read regular(comicXML(item("panel", "1", "x=\"0\" y=\"0\" w=\"100\" h=\"80\"", setting("irregular", "0"), points)));
    ASSERT_EQ(irregular.all<Panel>().size(), 1u);
    ASSERT_EQ(regular.all<Panel>().size(), 1u);
    // Corners p0, p2, p4, p6 of the slots; the ninth point is passed over with a logged line.
    const Rect bounds = irregular.all<Panel>().front()->bilbedPath().bounds();
    // Had the ninth point been used, the bounds would reach out to 999.
    EXPECT_EQ(bounds, Rect(0, 0, 100, 80));
    EXPECT_TRUE(irregular.log.contains(u"beyond the first 8"_s));
    EXPECT_TRUE(regular.all<Panel>().front()->bilbedPath().isEmpty());
}
