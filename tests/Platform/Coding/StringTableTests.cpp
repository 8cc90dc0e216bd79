/*
 * Tests the parser for string tables and the bundle that finds resource files and looks up
 * localized strings in such tables. Parser tests pass text directly and compare the entries and
 * the captured log lines. Bundle tests build a small folder tree in a temporary directory, or use
 * the application's own resources folder. That folder's path is shared by the whole process, so a
 * test that redirects it has to reset it before it ends.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Coding/StringTable.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

// Creates the parent folders first, since opening a file for writing does not. A failed ASSERT
// leaves only this helper, not the calling test, and it requires a void return type.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

TEST(StringTable, SyntaxCommentsAndEscapes)
{
    // A raw literal, so the backslash escapes reach the parser as written and are not resolved by
    // the compiler.
    const QByteArray text = R"(/* A block comment
   over two lines "with" = "quotes"; */
"Save" = "Save";   // a line comment
"Quote" = "She said \"hi\" \\ done";
"Lines" = "one\ntwo\tthree";
"Smile" = "\UD83D\UDE00 \u00e9\101";
"Repeated" = "first";
"Repeated" = "second";
bare_word-1.0 = value_2;
"Lonely";
"Spaced"
   =
   "ok" ;
"Gr\u00fc\u00dfe" = "Grüße";
)";
    LogCapture log;
    const QHash<QString, QString> table = StringTable::parse(text);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(table.value("Save"), "Save");
    EXPECT_EQ(table.value("Quote"), "She said \"hi\" \\ done");
    EXPECT_EQ(table.value("Lines"), "one\ntwo\tthree");
    // D83D and DE00 are a surrogate pair and join into one character, U+1F600. The octal escape
    // \101 is 65, the letter A. The expected literal is split before the A because a hex escape
    // would otherwise take it as another digit.
    EXPECT_EQ(table.value("Smile"), QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9" "A"));
    EXPECT_EQ(table.value("Repeated"), "second");
    EXPECT_EQ(table.value("bare_word-1.0"), "value_2");
    // A key without a value stands for itself.
    EXPECT_EQ(table.value("Lonely"), "Lonely");
    EXPECT_EQ(table.value("Spaced"), "ok");
    EXPECT_EQ(table.value(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e")), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    // Ten statements, but the repeated key counts once and its later value wins.
    EXPECT_EQ(table.size(), 9);
    EXPECT_FALSE(table.contains("with"));

    // UTF-16 with a byte-order mark reads the same.
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16 = encoder.encode(QString::fromUtf8(text));
    EXPECT_EQ(StringTable::parse(utf16), table);
}

TEST(StringTable, ErrorsKeepWhatCameBeforeAndLogOneLine)
{
    // entries is the number of pairs that survive the error, and where is a piece of the expected
    // message, in some cases with the line number.
    struct Case { const char* text; int entries; const char* where; };
    const Case cases[] = {
        {"\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", 1, ":3: expected ';'"},
        {"\"a\" = \"1\";\n\"b\" = \"never closed;\n", 1, ":2: string not closed"},
        {"\"a\" = \"1\";\n/* never closed", 1, "comment not closed"},
        {"\"a\" = ;", 0, "unexpected character ';'"},
        {"\"a\" = \"1\"; = \"2\";", 1, "unexpected character '='"},
        {"\"a\" =", 0, "unexpected end of text"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const QHash<QString, QString> table = StringTable::parse(c.text, "test.strings");
        EXPECT_EQ(table.size(), c.entries) << c.text;
        ASSERT_EQ(log.lines().size(), 1) << c.text;
        EXPECT_TRUE(log.lines().first().startsWith("test.strings")) << log.lines().first().toStdString();
        EXPECT_TRUE(log.contains(c.where)) << log.lines().first().toStdString();
    }
    LogCapture log;
    EXPECT_TRUE(StringTable::load("/no/such/file.strings").isEmpty());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(Bundle, ResourceLookupStaysInsideTheFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString res = root.filePath("Resources");
    writeFile(res + "/bubble/round.svg", "<svg/>");
    writeFile(res + "/bubble/square.svg", "<svg/>");
    writeFile(res + "/bubble/notes.txt", "x");
    writeFile(res + "/English.lproj/help/index.html", "<html/>");
    writeFile(res + "/English.lproj/bubble/local.svg", "<svg/>");
    writeFile(root.filePath("secret.png"), "outside");
    QDir().mkpath(res + "/images");
    // The link's own path lies inside the folder, but its target doesn't. A check of the path text
    // alone would let it through.
    ASSERT_TRUE(QFile::link(root.filePath("secret.png"), res + "/images/escape.png"));

    Bundle bundle(res);
    EXPECT_EQ(bundle.resourcePath(), QDir::cleanPath(res));
    EXPECT_EQ(bundle.pathForResource("round", "svg", "bubble"), res + "/bubble/round.svg");
    // The extension may also be part of the name, with the type left empty.
    EXPECT_EQ(bundle.pathForResource("round.svg", "", "bubble"), res + "/bubble/round.svg");
    // No plain help folder exists, so the file is found in the language folder.
    EXPECT_EQ(bundle.pathForResource("index", "html", "help"),
              res + "/English.lproj/help/index.html");
    // Each row is name, type and subfolder. The parent steps are tried in all three places, since
    // each of them becomes part of the path.
    const char* refused[][3] = {
        {"round", "svg", ""},                // wrong folder
        {"..", "", ""},
        {"secret", "png", ".."},
        {"secret", "png", "bubble/../.."},
        {"passwd", "", "/etc"},
        {"escape", "png", "images"},         // a link to outside
        {"../secret", "png", ""},
        {"round", "svg/..", "bubble"},
        {"", "svg", "bubble"},
    };
    for (const auto& r : refused)
        EXPECT_TRUE(bundle.pathForResource(r[0], r[1], r[2]).isEmpty()) << r[0] << " " << r[2];

    // Files of the folder itself come first, then those of the language folder; notes.txt has
    // another type and is left out.
    EXPECT_EQ(bundle.pathsForResourcesOfType("svg", "bubble"),
              (QStringList{res + "/bubble/round.svg", res + "/bubble/square.svg",
                           res + "/English.lproj/bubble/local.svg"}));
    EXPECT_TRUE(bundle.pathsForResourcesOfType("svg", "../..").isEmpty());
    // The only png in that folder is the link to the outside, so listing applies the same limit as
    // the single lookup.
    EXPECT_TRUE(bundle.pathsForResourcesOfType("png", "images").isEmpty());
}

TEST(Bundle, LocalizedStringsByKeyAndTable)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFile(root.filePath("English.lproj/Localizable.strings"),
              "\"Untitled\" = \"Untitled comic\";\n\"Pages\" = \"%d pages\";\n");
    writeFile(root.filePath("English.lproj/Export.strings"), "\"Title\" = \"Export\";\n");

    Bundle bundle(root.path());
    EXPECT_EQ(bundle.localizedStringForKey("Untitled"), "Untitled comic");
    // A key that isn't found answers the fallback, or the key itself when the fallback is empty.
    EXPECT_EQ(bundle.localizedStringForKey("Missing"), "Missing");
    EXPECT_EQ(bundle.localizedStringForKey("Missing", "Fallback"), "Fallback");
    EXPECT_EQ(bundle.localizedStringForKey("Title", "", "Export"), "Export");
    // The key exists in the default table, but only the named table is searched.
    EXPECT_EQ(bundle.localizedStringForKey("Untitled", "", "Export"), "Untitled");
    EXPECT_EQ(bundle.localizedStringForKey("Title", "", "NoSuchTable"), "Title");

    // The main bundle follows the application's resources folder.
    setApplicationResourcesPath(root.path());
    EXPECT_EQ(LocalizedString("Pages"), "%d pages");
    EXPECT_EQ(LocalizedStringFromTable("Title", "Export"), "Export");
    setApplicationResourcesPath(QString());
    EXPECT_EQ(Bundle::mainBundle().resourcePath(), QDir::cleanPath(resourcesPath()));
}

TEST(Bundle, ShippedStringTableParses)
{
    const QString path = resourcesPath() + "/English.lproj/Localizable.strings";
    ASSERT_TRUE(QFile::exists(path));
    LogCapture log;
    // The result is dropped on purpose: a syntax error would show up as a log line, and that is
    // what the test looks at.
    StringTable::load(path);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(LocalizedString("no such key in the table"), "no such key in the table");
}
