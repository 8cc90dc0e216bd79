// The scripting service on the session bus: off unless the preference turns it on, one object
// per open document offering only its script commands, sheets by index with out-of-range
// refused, documents found by file name, every command safe on a comic without sheets. These
// run only on a private bus (see tests/CMakeLists.txt).
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/PreferencesController.h"
#include "Documents/ScriptingBus.h"
#include "Foundation/DWXMLArchiver.h"
#include "Model/Element.h"
#include "Model/Comic.h"
#include "Model/ModelTestSupport.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QCheckBox>
#include <QDBusPendingCall>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Plays both sides of the bus in one process and one thread: the document is served over the
// session bus connection, and the tests call it through a second connection named scriptingClient.
// The comic starts with two sheets, at index 0 and 1. The document is neither added to the
// AppController nor is the preference set here, because the order of those two steps is part of
// what the tests check.
class ScriptingBusFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp skips the test body, but TearDown still runs. That is why TearDown
        // checks document and comic for null.
        if (qEnvironmentVariableIntValue("FRAMBLY_PRIVATE_SESSION_BUS") != 1)
            GTEST_SKIP() << "runs only on a private session bus";
        // XML taken before and after an undo must not differ by the clock's second.
        Comic::setRevisionDateForTesting(u"2026-01-01 00:00:00 +0000"_s);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        // A named connection is separate from sessionBus(), so calls travel over the bus as they
        // would from another program.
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
        // The last part of this path is the name that DocumentNamed is asked for later.
        document->setFileURL(QUrl::fromLocalFile(u"/tmp/Bus Comic.fyn"_s));
    }

    void TearDown() override
    {
        // The preference would outlast the test, so it is removed to let the next one start with
        // scripting off.
        UserDefaults::standardUserDefaults().removeObjectForKey(ScriptingOverSessionBusPreference);
        // The controller was given a raw pointer, so the document must leave it before it is
        // destroyed. This can be a second removal, or one of a document that a test never added.
        if (document)
            AppController::sharedAppController().removeDocument(document.get());
        document.reset();
        if (comic)
            comic->clean();
        comic.reset();
        client.reset();
        Comic::setRevisionDateForTesting(std::nullopt);
        // Qt keeps a named connection open after the last QDBusConnection object for it is gone.
        // Without this call the next test would get the old connection back under the same name.
        QDBusConnection::disconnectFromBus(u"scriptingClient"_s);
    }

    // A call from another connection, answered while the event loop runs.
    QDBusMessage call(const QString& path, const QString& method, const QVariantList& arguments = {},
                      const QString& interface = ScriptingBus::kDocumentInterface)
    {
        // The interface defaults to the document's. Calls on sheets, elements, properties or the
        // documents object have to name theirs.
        QDBusMessage message = QDBusMessage::createMethodCall(ScriptingBus::kServiceName, path, interface, method);
        message.setArguments(arguments);
        // The served objects live in this same thread, so a blocking call would wait for an answer
        // that the thread is not free to give. The wait below keeps the event loop running
        // instead. It lasts 6000 ms, longer than the call's own 5000, so a call that times out
        // still ends as an error reply.
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 6000));
        // Error replies are returned like normal ones, so a caller has to look at type() to tell a
        // refusal from an answer.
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
    // The document is taken out and added again after the preference changes, because here the
    // value is written straight to the defaults, not through the preferences window.
    AppController::sharedAppController().removeDocument(document.get());

    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    ASSERT_FALSE(path.isEmpty());
    // The client asks the bus itself, which shows that the service name is visible from outside
    // and not just recorded in ScriptingBus.
    EXPECT_TRUE(client->interface()->isServiceRegistered(ScriptingBus::kServiceName));
    const QDBusMessage reply = call(path, u"Validate"_s);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toBool());

    // Closing takes the object off the bus.
    AppController::sharedAppController().removeDocument(document.get());
    // The path string is still well formed, but no object answers there any more, so the bus
    // returns an error.
    EXPECT_EQ(call(path, u"Validate"_s).type(), QDBusMessage::ErrorMessage);
}

TEST_F(ScriptingBusFixture, SheetsByIndexAndDocumentsByName)
{
    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());

    // Indexes start at 0, so 1 is the second and last sheet.
    QDBusMessage reply = call(path, u"SelectSheet"_s, {1});
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_EQ(document->selectedSheet(), comic->sheetAtIndex(1));
    {
        LogCapture log;
        // With two sheets, 2 is the first index past the end. A bad index is answered normally
        // with false, not with a D-Bus error, so a script can test the result.
        for (const int index : {-1, 2, 99}) {
            reply = call(path, u"SelectSheet"_s, {index});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
            EXPECT_FALSE(reply.arguments().value(0).toBool()) << index;
        }
    }
    // The refused calls must leave the earlier selection as it was.
    EXPECT_EQ(document->selectedSheet(), comic->sheetAtIndex(1));

    reply = call(ScriptingBus::kDocumentsPath, u"DocumentNamed"_s, {u"Bus Comic.fyn"_s}, u"org.frambly.Nixel.Documents"_s);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path(), path);
    reply = call(ScriptingBus::kDocumentsPath, u"DocumentNamed"_s, {u"Other.fyn"_s}, u"org.frambly.Nixel.Documents"_s);
    // A D-Bus object path cannot be empty, so the root path stands for "no such document".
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
    // Deleting index 0 moves the remaining sheets down by one, so the loop reaches them all
    // without counting.
    while (comic->countOfSheets() > 0)
        comic->deleteSheet(comic->sheetAtIndex(0).get());
    LogCapture log;
    for (const QString& method : {u"DeleteComicElement"_s, u"BringForward"_s, u"BringToFront"_s, u"SendBackward"_s,
                                  u"SendToBack"_s, u"SelectAll"_s, u"DeselectAll"_s, u"AddCaption"_s, u"DeletePage"_s}) {
        const QDBusMessage reply = call(path, method);
        // Only the kind of reply is checked: a command with nothing to act on still has to answer,
        // not fail or time out.
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString();
    }
    // Neither SelectAll nor AddCaption may leave something selected when there is no sheet to hold
    // it.
    EXPECT_EQ(document->selectedElementCount(), 0u);
    // With no sheets left, even index 0 is out of range.
    EXPECT_FALSE(call(path, u"SelectSheet"_s, {0}).arguments().value(0).toBool());
    EXPECT_TRUE(call(path, u"Validate"_s).arguments().value(0).toBool());
}

// The preferences window's switch offers the open documents at once and takes them back.
TEST_F(ScriptingBusFixture, ThePreferenceSwitchOffersAndWithdrawsOpenDocuments)
{
    // The document is added while scripting is off, so it is the switch that has to find it later
    // and offer it.
    AppController::sharedAppController().addDocument(document.get());
    PreferencesController preferences;
    EXPECT_FALSE(preferences.scriptingField()->isChecked());
    EXPECT_TRUE(ScriptingBus::shared().objectPathOf(document.get()).isEmpty());

    // Setting the box from code emits the same toggled signal as a click. The path is read right
    // after it without running the event loop, so the document must be offered within the call.
    preferences.scriptingField()->setChecked(true);
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(call(path, u"Validate"_s).arguments().value(0).toBool());

    preferences.scriptingField()->setChecked(false);
    EXPECT_TRUE(ScriptingBus::shared().objectPathOf(document.get()).isEmpty());
    // Switching off gives up the service as a whole, not just the document's object. The next line
    // confirms with the bus that the name is free again.
    EXPECT_FALSE(ScriptingBus::shared().isServing());
    EXPECT_FALSE(client->interface()->isServiceRegistered(ScriptingBus::kServiceName).value());
}

// Sheets and elements are objects below their document's path, by their index in the comic:
// the frame numbers as properties, MoveToOrigin and ChangeSheet as commands that undo.
TEST_F(ScriptingBusFixture, SheetsAndElementsAreObjectsWithNumbersAndCommands)
{
    auto element = makeModelObject<Element>(Rect(100, 80, 60, 40), comic->sheetAtIndex(0).get(),
                                            comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s));
    // The element is added to both the sheet and the comic: the sheet's elements property and the
    // document's Elements list are both expected to show it.
    comic->sheetAtIndex(0)->addElement(element);
    comic->addElement(element);
    UserDefaults::standardUserDefaults().setBool(true, ScriptingOverSessionBusPreference);
    AppController::sharedAppController().addDocument(document.get());
    const QString path = ScriptingBus::shared().objectPathOf(document.get());
    ASSERT_FALSE(path.isEmpty());
    const QString properties = u"org.freedesktop.DBus.Properties"_s;

    // The document lists them.
    QDBusMessage reply = call(path, u"Sheets"_s);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString sheet0 = path + u"/Sheets/0"_s, sheet1 = path + u"/Sheets/1"_s, element0 = path + u"/Elements/0"_s;
    // The array of paths can arrive still in wire form. qdbus_cast unpacks it, where a plain
    // qvariant_cast would give an empty list.
    EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)),
              (QList<QDBusObjectPath>{QDBusObjectPath(sheet0), QDBusObjectPath(sheet1)}));
    reply = call(path, u"Elements"_s);
    EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0)), QList<QDBusObjectPath>{QDBusObjectPath(element0)});

    // The eight numbers of the element, as the model answers them.
    const auto number = [&](const QString& object, const QString& interface, const QString& name) {
        const QDBusMessage answer = call(object, u"Get"_s, {interface, name}, properties);
        EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage) << name.toStdString() << answer.errorMessage().toStdString();
        return qvariant_cast<QDBusVariant>(answer.arguments().value(0)).variant().toDouble();
    };
    // The names serve both as D-Bus properties and as keys of the model object, so each number can
    // be compared with what the element itself answers. Widening a float to a double is exact,
    // which allows the comparison without a tolerance.
    for (const char* name : {"frameOriginX", "frameOriginY", "frameSizeWidth", "frameSizeHeight", "redrawRectOriginX",
                             "redrawRectOriginY", "redrawRectSizeWidth", "redrawRectSizeHeight"}) {
        const QString key = QString::fromLatin1(name);
        EXPECT_DOUBLE_EQ(number(element0, ScriptingBus::kElementInterface, key), double(element->valueForKey(key).toFloat()))
            << name;
    }
    EXPECT_DOUBLE_EQ(number(sheet1, ScriptingBus::kSheetInterface, u"frameSizeWidth"_s), 612);
    reply = call(element0, u"GetAll"_s, {ScriptingBus::kElementInterface}, properties);
    const QVariantMap all = qdbus_cast<QVariantMap>(reply.arguments().value(0));
    // The eight numbers above and three further properties, of which sheet and className are
    // checked here.
    EXPECT_EQ(all.size(), 11);
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(all.value(u"sheet"_s)).path(), sheet0);
    EXPECT_EQ(all.value(u"className"_s).toString(), u"Element"_s);
    reply = call(sheet0, u"Get"_s, {ScriptingBus::kSheetInterface, u"elements"_s}, properties);
    // The list sits inside the variant that Get returns, so the variant is opened first and the
    // array unpacked after it.
    EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant()),
              QList<QDBusObjectPath>{QDBusObjectPath(element0)});
    // Read-only; unknown names and objects are refused.
    EXPECT_EQ(call(element0, u"Set"_s, {ScriptingBus::kElementInterface, u"frameOriginX"_s, QVariant::fromValue(QDBusVariant(1.0))},
                   properties).type(),
              QDBusMessage::ErrorMessage);
    // The element has a comic, but the bus interface does not offer it under that name.
    EXPECT_EQ(call(element0, u"Get"_s, {ScriptingBus::kElementInterface, u"comic"_s}, properties).type(),
              QDBusMessage::ErrorMessage);
    // There is one element, so index 1 is the first that does not exist.
    EXPECT_EQ(call(path + u"/Elements/1"_s, u"MoveToOrigin"_s, {}, ScriptingBus::kElementInterface).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(path + u"/Sheets/7"_s, u"Get"_s, {ScriptingBus::kSheetInterface, u"index"_s}, properties).type(),
              QDBusMessage::ErrorMessage);
    // The path is valid but names a sheet, and element commands are refused on it.
    EXPECT_EQ(call(sheet0, u"MoveToOrigin"_s, {}, ScriptingBus::kElementInterface).type(), QDBusMessage::ErrorMessage);

    // Introspection shows the objects and their members.
    reply = call(path + u"/Elements"_s, u"Introspect"_s, {}, u"org.freedesktop.DBus.Introspectable"_s);
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(u"<node name=\"0\""_s));
    reply = call(element0, u"Introspect"_s, {}, u"org.freedesktop.DBus.Introspectable"_s);
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(u"ChangeSheet"_s));

    // The commands: to the origin keeping the size, then to the other sheet; each undoes.
    QCoreApplication::processEvents();
    const int stepsBefore = document->undoManager()->undoCount();
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(comic.get());
    reply = call(element0, u"MoveToOrigin"_s, {}, ScriptingBus::kElementInterface);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // Only the origin changes: (100, 80) becomes (0, 0) and the size stays 60 x 40.
    EXPECT_EQ(element->frame(), Rect(0, 0, 60, 40));
    reply = call(element0, u"ChangeSheet"_s, {QVariant::fromValue(QDBusObjectPath(sheet1))}, ScriptingBus::kElementInterface);
    EXPECT_TRUE(reply.arguments().value(0).toBool());
    EXPECT_EQ(element->sheet(), comic->sheetAtIndex(1).get());
    {
        LogCapture log;
        // A well-formed path that is no sheet of this comic. The command answers false and leaves
        // the element on the sheet it was moved to.
        reply = call(element0, u"ChangeSheet"_s, {QVariant::fromValue(QDBusObjectPath(u"/elsewhere"_s))},
                     ScriptingBus::kElementInterface);
        EXPECT_FALSE(reply.arguments().value(0).toBool());
    }
    EXPECT_EQ(element->sheet(), comic->sheetAtIndex(1).get());
    QCoreApplication::processEvents();
    // Each successful command is one undo step. The refused ChangeSheet must add none, or the
    // count would be three higher.
    EXPECT_EQ(document->undoManager()->undoCount(), stepsBefore + 2);
    // Undoing stops at the earlier count and not at zero, so any steps from the set-up stay. The
    // sheet change is undone first, then the move.
    while (document->undoManager()->undoCount() > stepsBefore)
        document->undoManager()->undo();
    EXPECT_EQ(element->sheet(), comic->sheetAtIndex(0).get());
    EXPECT_EQ(element->frame(), Rect(100, 80, 60, 40));
    // Comparing the whole archive also catches leftovers that the sheet and frame checks would
    // miss, such as a changed order of elements.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(comic.get()), before);
}
