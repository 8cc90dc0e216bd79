// The mailing-list window: the join rule, the request it sends and how it takes the answers.
#include "Documents/AppController.h"
#include "Documents/MailingListController.h"
#include "DocumentsTestSupport.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A local HTTP server: it notes each request line and answers with the status, or not at all
// when the status is 0.
class TestServer : public QObject
{
public:
    // The server listens on a port the system picks, which endpoint() reads back, so runs side by
    // side don't collide. All sockets share one buffer, so requests must come one at a time.
    explicit TestServer(int status) : _status(status)
    {
        EXPECT_TRUE(_server.listen(QHostAddress::LocalHost));
        connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // drained.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    _buffer += socket->readAll();
                    // A request can arrive in pieces, and the blank line marks the end of its
                    // headers. Until then the bytes stay in the buffer and the next readyRead goes
                    // on from there.
                    if (!_buffer.contains("\r\n\r\n"))
                        return;
                    requestLines.append(QString::fromLatin1(_buffer.left(_buffer.indexOf("\r\n"))));
                    _buffer.clear();
                    // The request is already noted but the socket stays open without an answer, so
                    // only the controller's own timeout can end the wait.
                    if (_status == 0)
                        return;
                    const QByteArray body = "ok";
                    socket->write("HTTP/1.1 " + QByteArray::number(_status) + " Status\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends the bytes still waiting to be written before it closes the socket,
                    // so the answer is not cut off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl endpoint() const
    {
        return QUrl(u"http://127.0.0.1:%1/services/mailinglists/add"_s.arg(_server.serverPort()));
    }

    QStringList requestLines;

private:
    QTcpServer _server;
    QByteArray _buffer;
    int _status;
};

// Sets up the shared controller for one test and puts it back afterwards. The controller outlives
// the fixture, so an override left in place would reach the next test.
struct SignupFixture
{
    SignupFixture()
    {
        controller.setEndpointForTesting(QUrl());
        controller.setNetworkAccessManager(&network);
        // Far below the 5000 ms joinWith() waits, so a server that never answers ends as a failed
        // signup and not as a test that ran out of time.
        controller.setRequestTimeoutForTesting(500);
        UserDefaults::standardUserDefaults().setBool(true, ShowMailingListDialogPreference);
    }
    ~SignupFixture()
    {
        controller.setEndpointForTesting(QUrl());
        controller.setRequestTimeoutForTesting(MailingListController::kRequestTimeoutMilliseconds);
        // The destructor's body runs before the members are destroyed, so the controller lets go
        // of the network manager while it still exists.
        controller.setNetworkAccessManager(nullptr);
        UserDefaults::standardUserDefaults().removeObjectForKey(ShowMailingListDialogPreference);
        UserDefaults::standardUserDefaults().removeObjectForKey(MailingListHostPreference);
    }
    // Types the address and presses Join; answers whether the request succeeded.
    bool joinWith(const QString& address)
    {
        // The spy is in place before the click because the signal can come during the click
        // itself, as when there is nowhere to send to. The event loop is then only entered if
        // nothing has arrived yet.
        QSignalSpy finished(&controller, &MailingListController::signupFinished);
        controller.emailField()->setText(address);
        EXPECT_TRUE(controller.joinButton()->isEnabled());
        controller.joinButton()->click();
        if (finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(5000));
        }
        // The signal's first argument is the outcome. No signal at all also gives false, but the
        // wait above has then already failed the test.
        return !finished.isEmpty() && finished.first().first().toBool();
    }

    RecordingAlerts alerts;
    QNetworkAccessManager network;
    MailingListController& controller = MailingListController::sharedMailingListController();
};

}  // namespace

TEST(MailingList, JoinButtonRule)
{
    const struct
    {
        const char* text;
        bool enabled;
    } cases[] = {
        {"a@bc.de", true},   {"a@b.cde", true},     {"a@bcd.e", false},  // one character after the "."
        {"@bc.de", false},   {"@bcdef.gh", false},  {"ab@.cde", false},  // "." right after "@"
        {"a@bcde", false},   {"abc.def", false},    {"a@b.c", false},    // too short
        {"x@y.zz", true},    {"x@yy.z.zz", true},   {"x.y@zz", false},   // the last "." counts
        {"", false},
    };
    MailingListController& controller = MailingListController::sharedMailingListController();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MailingListController::isPlausibleAddress(QString::fromUtf8(c.text)), c.enabled);
        controller.emailField()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(controller.joinButton()->isEnabled(), c.enabled);
    }
}

TEST(MailingList, QueryKeepsEveryCharacterOfTheAddress)
{
    const QUrl endpoint = MailingListController::endpointForHost(u"lists.frambly.test"_s);
    EXPECT_EQ(endpoint.toString(), u"https://lists.frambly.test/services/mailinglists/add"_s);
    // Each address holds characters with a meaning of their own in a URL: "+" as a space, "&" and
    // "=" as separators, "#" as the start of a fragment, "%" as the start of an escape, and a
    // plain space.
    for (const QString& address : {u"a+b@x.org"_s, u"a&b=c@x.org"_s, u"c#d%e@x.org"_s, u"jo ann@x.org"_s}) {
        SCOPED_TRACE(address.toStdString());
        const QUrl url = MailingListController::signupURL(endpoint, address);
        EXPECT_EQ(url.scheme(), u"https"_s);
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(u"list"_s), u"fymac"_s);
        EXPECT_EQ(query.queryItemValue(u"email"_s, QUrl::FullyDecoded), address);
        EXPECT_EQ(query.queryItems().size(), 2);
        // A "+" a form decoder would read as a space is sent encoded.
        EXPECT_FALSE(url.query(QUrl::FullyEncoded).contains(u'+'));
        // An unescaped "#" would cut the address at "c" and move the rest into the fragment.
        EXPECT_TRUE(url.fragment().isEmpty());
    }
    // The host setting is a host name and nothing else.
    for (const QString& host : {u""_s, u"evil.test/x?y"_s, u"user@evil.test"_s, u"a b"_s, u"h:1"_s})
        EXPECT_TRUE(MailingListController::endpointForHost(host).isEmpty()) << host.toStdString();
}

// With neither a test endpoint nor a host there is no URL to ask. Join must still finish, report
// the failure once and leave the preference on.
TEST(MailingList, NoHostSetMeansNoRequestAndTheWindowComesBack)
{
    SignupFixture f;
    UserDefaults::standardUserDefaults().removeObjectForKey(MailingListHostPreference);
    EXPECT_FALSE(f.joinWith(u"me@frambly.test"_s));
    EXPECT_EQ(f.alerts.identifiers(), QStringList{u"SubscribeFailed"_s});
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(ShowMailingListDialogPreference));
    EXPECT_FALSE(f.controller.requestInProgress());
}

TEST(MailingList, AnswersFromALocalServer)
{
    const QString address = u"a+b&c=d@frambly.test"_s;
    const struct
    {
        // 0 stands for a server that takes the request and stays silent, which must count as a
        // failure like 404 and 500.
        int status;
        bool succeeds;
    } cases[] = {{200, true}, {500, false}, {404, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        SignupFixture f;
        TestServer server(c.status);
        f.controller.setEndpointForTesting(server.endpoint());
        EXPECT_EQ(f.joinWith(address), c.succeeds);
        // One request per click: a failure or a timeout is not tried again. The check also guards
        // the first() below.
        ASSERT_EQ(server.requestLines.size(), 1);
        const QString line = server.requestLines.first();
        EXPECT_TRUE(line.startsWith(u"GET /services/mailinglists/add?"_s)) << line.toStdString();
        // The request line reads "GET target HTTP/1.1", so the section between the spaces is the
        // target. It needs a scheme and some host in front to parse as a full URL.
        const QUrl received(u"http://x"_s + line.section(u' ', 1, 1));
        EXPECT_EQ(QUrlQuery(received).queryItemValue(u"email"_s, QUrl::FullyDecoded), address);
        // A failure brings the window back next launch; the alert never shows the address.
        EXPECT_EQ(UserDefaults::standardUserDefaults().boolForKey(ShowMailingListDialogPreference), !c.succeeds);
        if (c.succeeds) {
            EXPECT_TRUE(f.alerts.requests.isEmpty());
        } else {
            ASSERT_EQ(f.alerts.identifiers(), QStringList{u"SubscribeFailed"_s});
            const AlertRequest& alert = f.alerts.requests.first();
            EXPECT_FALSE(alert.informativeText.contains(u"frambly.test"_s)) << alert.informativeText.toStdString();
            EXPECT_FALSE(alert.informativeText.contains(u"a%2Bb"_s));
            EXPECT_TRUE(alert.informativeText.contains(u"/services/mailinglists/add"_s));
        }
    }
}

TEST(MailingList, NeverAndLater)
{
    SignupFixture f;
    f.controller.show();
    // Later only closes the window and the preference stays on. Never, tried second, turns it off,
    // so the order matters: after Never the first check could not hold.
    f.controller.joinLater();
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_TRUE(MailingListController::shouldDisplayAutomatically());
    f.controller.show();
    f.controller.joinNever();
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_FALSE(MailingListController::shouldDisplayAutomatically());
    // False means nothing was scheduled, since the preference is now off.
    EXPECT_FALSE(MailingListController::scheduleAutomaticDisplay());
    EXPECT_FALSE(f.controller.requestInProgress());
}
