#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Core/Log.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");
const QString kText = QStringLiteral("Kapow!");

QFont sans(float size)
{
    return safeFontWithName(kFamily, size);
}

Size sizeAt(int points)
{
    return _sizeOfString(sans(12), kText, float(points));
}

// A rectangle a hair larger than the string at that size: it fits there (strictly) and, the
// measured size growing with the point size, not one point above.
Rect justAbove(int points)
{
    const Size s = sizeAt(points);
    return Rect(0, 0, s.width + 0.01f, s.height + 0.01f);
}

TEST(FontAdditions, SafeFontWithNameFallsBackToTheUserFont)
{
    LogCapture log;
    const QFont known = safeFontWithName(kFamily, 14);
    EXPECT_EQ(QFontInfo(known).family(), kFamily);
    EXPECT_FLOAT_EQ(known.pointSizeF(), 14);

    const QFont missing = safeFontWithName(QStringLiteral("No Such Font Family"), 17);
    EXPECT_FLOAT_EQ(missing.pointSizeF(), 17);
    EXPECT_NE(QFontInfo(missing).family(), QStringLiteral("No Such Font Family"));
    EXPECT_TRUE(log.contains(QStringLiteral("No Such Font Family")));
}

TEST(FontAdditions, NamesOfFacesComeBackToTheSameFace)
{
    for (const QString& name : {kFamily, QStringLiteral("DejaVu Sans-Bold"),
                                QStringLiteral("DejaVu Sans-BoldOblique"),
                                QStringLiteral("DejaVu Serif-Italic")}) {
        const QFont font = safeFontWithName(name, 12);
        EXPECT_EQ(fontName(font), name);
        EXPECT_EQ(fontName(safeFontWithName(fontName(font), 30)), name);
    }
    EXPECT_EQ(face(safeFontWithName(QStringLiteral("DejaVu Sans-BoldOblique"), 12)),
              QStringLiteral("Bold Oblique"));
    EXPECT_EQ(face(sans(12)), QStringLiteral("Book"));
}

TEST(FontAdditions, EveryInstalledFaceComesBackByItsName)
{
    // Some families resolve a face under another style name than the database lists ("DejaVu
    // Sans Condensed" answers "Condensed Bold" for its "Bold"); the name written must still
    // read back to that face, not to the user font.
    LogCapture log;
    int checked = 0;
    for (const QString& family : QFontDatabase::families()) {
        if (!family.startsWith(QStringLiteral("DejaVu")))
            continue;
        for (const QString& style : QFontDatabase::styles(family)) {
            QFont member = QFontDatabase::font(family, style, 12);
            member.setStyleName(style);
            const QString name = fontName(member);
            const QFont back = safeFontWithName(name, 12);
            EXPECT_EQ(fontName(back), name) << family.toStdString() << " / " << style.toStdString();
            EXPECT_EQ(face(back), style) << family.toStdString() << " / " << style.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 20);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    const QFont condensedBold =
        safeFontWithName(QStringLiteral("DejaVu Sans Condensed-CondensedBold"), 12);
    EXPECT_EQ(QFontInfo(condensedBold).family(), QStringLiteral("DejaVu Sans Condensed"));
    EXPECT_EQ(face(condensedBold), QStringLiteral("Bold"));
}

TEST(FontAdditions, EveryListedFamilyIsFoundByItsName)
{
    // The font list a palette shows includes the generic families ("Monospace", "Serif"); a
    // name from that list is a font the system has, never the user-font fallback.
    LogCapture log;
    for (const QString& family : QFontDatabase::families()) {
        const QFont font = safeFontWithName(family, 12);
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFont(family)).family()) << family.toStdString();
        EXPECT_FLOAT_EQ(font.pointSizeF(), 12);
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    // "Monospace" is whatever the desktop's monospace family is; what the name promises is
    // letters of one width (some monospace families do not carry the fixed-pitch flag Qt reads).
    const QFontMetricsF monospace(safeFontWithName(QStringLiteral("Monospace"), 12));
    EXPECT_DOUBLE_EQ(monospace.horizontalAdvance(QLatin1Char('i')), monospace.horizontalAdvance(QLatin1Char('W')));
}

// A generic family is what the system's font configuration makes of it, whichever fonts are
// installed: never the user-font fallback, and the same family Qt resolves.
TEST(FontAdditions, GenericFamiliesAreTheSystemsChoice)
{
    LogCapture log;
    for (const QString& generic : {QStringLiteral("Monospace"), QStringLiteral("Serif"), QStringLiteral("Sans Serif")}) {
        bool found = false;
        const QFont font = safeFontWithName(generic, 12, &found);
        EXPECT_TRUE(found) << generic.toStdString();
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(QFont(generic)).family()) << generic.toStdString();
    }
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

TEST(FontAdditions, UserVisibleTexts)
{
    EXPECT_EQ(userVisibleName(safeFontWithName(QStringLiteral("DejaVu Sans-Bold"), 12)),
              QStringLiteral("DejaVu Sans Bold 12.0"));
    EXPECT_EQ(userVisibleName(safeFontWithName(kFamily, 10.25f)), QStringLiteral("DejaVu Sans 10.2"));
    const int faces = countOfFacesInFamily(sans(12));
    EXPECT_GE(faces, 4);
    EXPECT_EQ(userVisibleCountOfFacesInFamily(sans(12)), QStringLiteral("%1 Faces").arg(faces));
    // The singular, with whichever installed family has a single face.
    for (const QString& family : QFontDatabase::families()) {
        const QFont font = safeFontWithName(family, 12);
        if (QFontInfo(font).family() == family && countOfFacesInFamily(font) == 1) {
            EXPECT_EQ(userVisibleCountOfFacesInFamily(font), QStringLiteral("1 Face")) << family.toStdString();
            break;
        }
    }
    EXPECT_EQ(localizedFamilyName(safeFontWithName(QStringLiteral("DejaVu Sans-Bold"), 12)), kFamily);
}

struct FitCase
{
    const char* name;
    float startSize;
    int fitsAt;        // the rectangle is just above the string's size at this point size
    float expected;    // < 0: the size equals fitsAt
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FitToString : public testing::TestWithParam<FitCase> {};

TEST_P(FitToString, Table)
{
    const FitCase& c = GetParam();
    const QFont fitted = fitToString(sans(c.startSize), kText, justAbove(c.fitsAt));
    EXPECT_FLOAT_EQ(float(fitted.pointSizeF()), c.expected < 0 ? float(c.fitsAt) : c.expected);
    EXPECT_EQ(QFontInfo(fitted).family(), kFamily);
}

const FitCase kFitCases[] = {
    {"grows from 10 to 12", 10, 12, -1},
    {"shrinks from 20 to 12", 20, 12, -1},
    {"fractional start is truncated", 10.5f, 12, -1},
    {"already right size stays", 12, 12, -1},
    {"shrinks to the smallest size 6", 30, 6, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FitToString, testing::ValuesIn(kFitCases),
                         [](const testing::TestParamInfo<FitCase>& info) {
                             return std::to_string(info.index);
                         });

TEST(FontAdditions, FitToStringOutOfRangeKeepsTheSize)
{
    // Too big even at 6 points: unchanged.
    EXPECT_FLOAT_EQ(float(fitToString(sans(20), kText, Rect(0, 0, 2, 2)).pointSizeF()), 20);
    // Still fits at 998 points: unchanged.
    EXPECT_FLOAT_EQ(float(fitToString(sans(20), kText, Rect(0, 0, 1e7f, 1e7f)).pointSizeF()), 20);
    // Exactly the measured size: neither search runs.
    const Size exact = _sizeOfString(sans(15), kText, 15);
    EXPECT_FLOAT_EQ(float(fitToString(sans(15), kText, Rect(0, 0, exact.width, exact.height))
                              .pointSizeF()),
                    15);
}

TEST(FontAdditions, SearchesUseStrictFitDownAndInclusiveFitUp)
{
    // The downward search wants the string strictly smaller; the upward search stops only when
    // it is larger. A rectangle exactly the size at 12 shows the difference.
    const Size at12 = sizeAt(12);
    const Rect exact12(0, 0, at12.width, at12.height);
    EXPECT_FLOAT_EQ(_increasePointSizeForString(sans(8), kText, exact12), 12);
    EXPECT_FLOAT_EQ(_decreasePointSizeForString(sans(20), kText, exact12), 11);
}

} // namespace
