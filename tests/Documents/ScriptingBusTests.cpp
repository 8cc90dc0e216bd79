// The scripting service on the session bus: off unless the preference turns it on, one object
// per open document offering only its script commands, sheets by index with out-of-range
// refused, documents found by file name, every command safe on a comic without sheets. These
// run only on a private bus (see tests/CMakeLists.txt).
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/PreferencesController.h"
#include "Documents/ScriptingBus.h"
#include "Model/Comic.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QCheckBox>
#include <QDBusPendingCall>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ScriptingBusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIntValue("FRAMBLY_PRIVATE_SESSION_BUS") != 1)
            GTEST_SKIP() << "runs only on a private session bus";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"scriptingClient"_s));
        ASSERT_TRUE(client->isConnected());
        document = std::make_unique<ComicDocument>();
        comic = makeModelObject<Comic>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        for (int i = 0; i < 2; ++i) {
            auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
            comic->insertSheet(makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), style), comic->countOfSheets());
        }
        document->setFileURL(QUrl::fromLocalFile(u"/tmp/Bus Comic.fyn"_s));
    }

    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(ScriptingOverSessionBusPreference);
        if (document)
            AppController::sharedAppController().removeDocument(document.get());
        document.reset();
        if (comic)
            comic->clean();
        comic.reset();
        client.reset();
        QDBusConnection::disconnectFromBus(u"scriptingClient"_s);
    }

    // A call from another connection, answered while the event loop runs.
    QDBusMessage call(const QString& path, const QString& method, const QVariantList& arguments = {},
                      const QString& interface = ScriptingBus::kDocumentInterface)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(ScriptingBus::kServiceName, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000));
        return pending.reply();
    }

    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<ComicDocument> document;
    std::shared_ptr<Comic> comic;
};

}

TEST_F(ScriptingBusFixture, OffUnlessThePreferenceTurnsItOn)
{
    AppController::sharedAppController().addDocument(document.get());
    EXPECT_TRUE(ScriptingBus::shared().objectPathOf(document.get()).isEmpty());
    AppController::sharedAppController().removeDocument(document.get());

    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(client->interface()->isServiceRegistered(ScriptingBus::kServiceName));
    const QDBusMessage reply = call(path, u"Validate"_s);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toBool());

    // Closing takes the object off the bus.
    AppController::sharedAppController().removeDocument(document.get());
    EXPECT_EQ(call(path, u"Validate"_s).type(), QDBusMessage::ErrorMessage);
}

TEST_F(ScriptingBusFixture, SheetsByIndexAndDocumentsByName)
{
    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());

    QDBusMessage reply = call(path, u"SelectSheet"_s, {1});
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_EQ(document->selectedSheet(), comic->sheetAtIndex(1));
    {
        LogCapture log;
        for (const int index : {-1, 2, 99}) {
            reply = call(path, u"SelectSheet"_s, {index});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
            EXPECT_FALSE(reply.arguments().value(0).toBool()) << index;
        }
    }
    EXPECT_EQ(document->selectedSheet(), comic->sheetAtIndex(1));

    reply = call(ScriptingBus::kDocumentsPath, u"DocumentNamed"_s, {u"Bus Comic.fyn"_s}, u"org.frambly.Nixel.Documents"_s);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path(), path);
    reply = call(ScriptingBus::kDocumentsPath, u"DocumentNamed"_s, {u"Other.fyn"_s}, u"org.frambly.Nixel.Documents"_s);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path(), u"/"_s);

    // Only the script commands are offered.
    EXPECT_EQ(call(path, u"deleteLater"_s).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(path, u"close"_s).type(), QDBusMessage::ErrorMessage);
}

// After a script deleted the last sheet, every command still answers and the comic stays sound.
TEST_F(ScriptingBusFixture, EveryCommandAnswersOnAComicWithoutSheets)
{
    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    while (comic->countOfSheets() > 0)
        comic->deleteSheet(comic->sheetAtIndex(0).get());
    LogCapture log;
    for (const QString& method : {u"DeleteComicElement"_s, u"BringForward"_s, u"BringToFront"_s, u"SendBackward"_s,
                                  u"SendToBack"_s, u"SelectAll"_s, u"DeselectAll"_s, u"AddCaption"_s, u"DeletePage"_s}) {
        const QDBusMessage reply = call(path, method);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString();
    }
    EXPECT_EQ(document->selectedElementCount(), 0u);
    EXPECT_FALSE(call(path, u"SelectSheet"_s, {0}).arguments().value(0).toBool());
    EXPECT_TRUE(call(path, u"Validate"_s).arguments().value(0).toBool());
}

// The preferences window's switch offers the open documents at once and takes them back.
TEST_F(ScriptingBusFixture, ThePreferenceSwitchOffersAndWithdrawsOpenDocuments)
{
    AppController::sharedAppController().addDocument(document.get());
    PreferencesController preferences;
    EXPECT_FALSE(preferences.scriptingField()->isChecked());
    EXPECT_TRUE(ScriptingBus::shared().objectPathOf(document.get()).isEmpty());

    preferences.scriptingField()->setChecked(true);
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(call(path, u"Validate"_s).arguments().value(0).toBool());

    preferences.scriptingField()->setChecked(false);
    EXPECT_TRUE(ScriptingBus::shared().objectPathOf(document.get()).isEmpty());
    EXPECT_FALSE(ScriptingBus::shared().isServing());
    EXPECT_FALSE(client->interface()->isServiceRegistered(ScriptingBus::kServiceName).value());
}
