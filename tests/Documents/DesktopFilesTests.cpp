// The desktop entry and the file types the program installs.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Checks the desktop entry with the system's validator and the MIME package by parsing it. The
// parse gathers the patterns and header value of each type, compares them with the expected ones,
// and then looks for each type in the text of the desktop entry. The paths are joined at compile
// time from a resources folder the build must define as a string literal.
const QString kDesktop = QStringLiteral(FRAMBLY_RESOURCES_DIR) + u"/Desktop/frambly-nixel.desktop"_s;
const QString kMime = QStringLiteral(FRAMBLY_RESOURCES_DIR) + u"/Desktop/frambly-nixel.xml"_s;

}

TEST(DesktopFiles, EntryPassesTheValidator)
{
    const QString validator = QStandardPaths::findExecutable(u"desktop-file-validate"_s);
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps.sh installs it)";
    QProcess run;
    run.start(validator, {kDesktop});
    // Also false when the program couldn't start, not only after the 10 seconds.
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardOutput().toStdString() << run.readAllStandardError().toStdString();
    // The validator can print warnings and still exit with 0, so its output must be empty too. The
    // reads streamed above happen only on failure, so the output is still unread here.
    EXPECT_TRUE(run.readAllStandardOutput().trimmed().isEmpty());
}

TEST(DesktopFiles, MimePackageIsWellFormedAndNamesEveryType)
{
    QFile file(kMime);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QStringList> globs;
    std::map<QString, QString> magic;
    // Carries the type from its opening tag to the glob and match tags inside it.
    QString current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"mime-info"_s)
            EXPECT_EQ(xml.namespaceUri(), u"http://www.freedesktop.org/standards/shared-mime-info"_s);
        else if (xml.name() == u"mime-type"_s)
            current = xml.attributes().value(u"type"_s).toString();
        else if (xml.name() == u"glob"_s)
            globs[current].append(xml.attributes().value(u"pattern"_s).toString());
        else if (xml.name() == u"match"_s)
            magic[current] = xml.attributes().value(u"value"_s).toString();
    }
    // A parse error ends the loop as the end of the file does, so the two are told apart here.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The whole list is compared, so an extra pattern fails as well as a missing one.
    EXPECT_EQ(globs[u"application/x-frambly-nixel-document"_s], QStringList{u"*.fyn"_s});
    EXPECT_EQ(globs[u"application/x-frambly-nixel-template"_s], QStringList{u"*.fyntpl"_s});
    EXPECT_EQ(globs[u"application/x-frambly-document"_s], QStringList{u"*.frambly"_s});
    // The older archive is also known by its header.
    EXPECT_EQ(magic[u"application/x-frambly-document"_s], u"wTbK"_s);

    // Every type is one the desktop entry opens.
    QFile desktop(kDesktop);
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    for (const auto& [type, patterns] : globs)
        EXPECT_TRUE(entry.contains(type)) << type.toStdString();
}
