/*
 * Carries a sign-up from typed text to a GET request and turns the outcome into a preference, an
 * alert and a signal. Edits switch the join button on or off; join() clears the automatic-display
 * preference, then addEmailAddress() checks the address, builds the URL and sends it. The reply
 * comes back to _requestFinished(), which reports success or hands the failure to _signupFailed(),
 * where the preference is set again. _reply tracks the newest request only, and starting another
 * drops the one before it.
 */
#include "Documents/MailingListController.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Threads/DelayedPerform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString MailingListHostPreference = u"MailingListHost"_s;
const QString kMailingListPath = u"/services/mailinglists/add"_s;
const QString kMailingListName = u"fymac"_s;

MailingListController& MailingListController::sharedMailingListController()
{
    // The QPointer turns null if the window is destroyed elsewhere, so the next call builds a new
    // one instead of returning a dangling reference.
    static QPointer<MailingListController> shared;
    if (!shared) {
        shared = new MailingListController();
        // Closing must only hide the window: the network manager made here is its child and the
        // reply handler is bound to it, so deletion would cut off a running request.
        shared->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return *shared;
}

bool MailingListController::shouldDisplayAutomatically()
{
    return UserDefaults::standardUserDefaults().boolForKey(ShowMailingListDialogPreference);
}

bool MailingListController::scheduleAutomaticDisplay()
{
    if (!shouldDisplayAutomatically())
        return false;
    // Static, so the address handed over is the same on every call and outlives this function; the
    // value itself is not used here.
    static int target;
    DelayedPerform::performAfterDelay(&target, u"showMailingListSignup"_s, QVariant(), kAutomaticDisplayDelay, [] {
        // The user may have answered from the menu meanwhile.
        if (shouldDisplayAutomatically())
            sharedMailingListController().show();
    });
    return true;
}

MailingListController::MailingListController(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LocalizedString(u"MailingListTitle"_s));
    // Floats above the document windows, as a utility window.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);

    _messageLabel = new QLabel(LocalizedString(u"MailingListMessage"_s), this);
    _messageLabel->setWordWrap(true);
    _emailField = new QLineEdit(this);
    _emailField->setObjectName(u"emailField"_s);
    _emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _joinButton = new QPushButton(LocalizedString(u"MailingListJoin"_s), this);
    _joinButton->setObjectName(u"joinButton"_s);
    _joinButton->setDefault(true);
    // The field starts empty and textChanged has not fired yet, so the button would otherwise be
    // usable until the first edit.
    _joinButton->setEnabled(false);
    _neverButton = new QPushButton(LocalizedString(u"MailingListNever"_s), this);
    _laterButton = new QPushButton(LocalizedString(u"MailingListLater"_s), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(_neverButton);
    buttons->addStretch(1);
    buttons->addWidget(_laterButton);
    buttons->addWidget(_joinButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_messageLabel);
    layout->addWidget(_emailField);
    layout->addLayout(buttons);

    connect(_emailField, &QLineEdit::textChanged, this, [this] { controlTextDidChange(); });
    connect(_joinButton, &QPushButton::clicked, this, [this] { join(); });
    connect(_neverButton, &QPushButton::clicked, this, [this] { joinNever(); });
    connect(_laterButton, &QPushButton::clicked, this, [this] { joinLater(); });

    // Sized once the layout is filled, since the height comes from its size hint, and before the
    // move, which centres by the current rect().
    resize(420, sizeHint().height());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool MailingListController::isPlausibleAddress(const QString& text)
{
    const qsizetype length = text.size();
    const qsizetype at = text.indexOf(u'@');
    const qsizetype dot = text.lastIndexOf(u'.');
    return length > 5 && at > 0 && dot >= 0 && dot < length - 2 && dot > at + 1;
}

QUrl MailingListController::endpointForHost(const QString& host)
{
    const QString trimmed = host.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url;
    url.setScheme(u"https"_s);
    // Strict mode refuses a malformed name instead of repairing it, which leaves the URL invalid
    // for the test below.
    url.setHost(trimmed, QUrl::StrictMode);
    url.setPath(kMailingListPath);
    // Only a plain host name: no user, port, path or query smuggled in through the setting.
    if (!url.isValid() || url.host().isEmpty() || trimmed.contains(u'/') || trimmed.contains(u'@') ||
        trimmed.contains(u':') || trimmed.contains(u'?') || trimmed.contains(u'#'))
        return {};
    return url;
}

QUrl MailingListController::signupURL(const QUrl& endpoint, const QString& address)
{
    QUrlQuery query;
    // Each value encoded on its own, so "&", "=", "+" and "#" stay part of the address.
    const auto encode = [](const QString& value) {
        // The encoded form is pure ASCII, so Latin-1 loses nothing. "a+b" becomes "a%2Bb";
        // QUrlQuery would leave a bare "+" alone, and many servers read that as a space.
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    query.setQueryItems({{u"list"_s, encode(kMailingListName)}, {u"email"_s, encode(address)}});
    QUrl url = endpoint;
    url.setQuery(query);
    return url;
}

void MailingListController::controlTextDidChange()
{
    // textChanged also fires when code sets the text, so the button follows such changes too.
    _joinButton->setEnabled(isPlausibleAddress(_emailField->text()));
}

void MailingListController::join()
{
    // Must come before the send: addEmailAddress() can fail at once and set the preference back to
    // true, which a later write here would overwrite.
    UserDefaults::standardUserDefaults().setBool(false, ShowMailingListDialogPreference);
    addEmailAddress(_emailField->text());
    hide();
}

void MailingListController::joinNever()
{
    UserDefaults::standardUserDefaults().setBool(false, ShowMailingListDialogPreference);
    hide();
}

void MailingListController::joinLater()
{
    // The preference is left as it is, so a window that was due to appear at launch still will.
    hide();
}

void MailingListController::setNetworkAccessManager(QNetworkAccessManager* manager)
{
    // Takes no ownership, so the caller keeps the manager alive while requests run. After a null,
    // the next request creates one owned by this window.
    _network = manager;
}

void MailingListController::addEmailAddress(const QString& address)
{
    QUrl endpoint = _testEndpoint;
    if (endpoint.isEmpty())
        endpoint = endpointForHost(UserDefaults::standardUserDefaults().stringForKey(MailingListHostPreference));
    // The address is tested again because this method can be called without the button. Nothing is
    // sent on this path, and a request already under way is left running.
    if (endpoint.isEmpty() || !isPlausibleAddress(address)) {
        logFailure(endpoint.isEmpty() ? u"MailingListController: no sign-up service is set (\"%1\")"_s.arg(
                                            MailingListHostPreference)
                                      : u"MailingListController: the address is not one to send"_s);
        UserDefaults::standardUserDefaults().setBool(true, ShowMailingListDialogPreference);
        Alerts::runWithKeys(u"SubscribeFailed"_s, u"SubscribeFailedDescription"_s, {}, {u"TrySubscribingLater"_s});
        emit signupFinished(false);
        return;
    }
    if (!_network)
        _network = new QNetworkAccessManager(this);
    // abort() emits finished straight away, so the handler is disconnected first; otherwise the
    // replaced request would raise a failure alert. With the handler gone, the deletion has to be
    // scheduled here. No signupFinished is emitted for the replaced request.
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
    QNetworkRequest request(signupURL(endpoint, address));
    // An expired timeout aborts the transfer, so it reaches _requestFinished() as an ordinary
    // error.
    request.setTransferTimeout(_timeout);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    // A redirect from HTTPS to plain HTTP is refused, which keeps the address in the query from
    // travelling unencrypted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _network->get(request);
    _reply = reply;
    // Captures the local pointer, since _reply may belong to a newer request by the time this one
    // finishes.
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _requestFinished(reply); });
}

void MailingListController::_requestFinished(QNetworkReply* reply)
{
    // Deferred because this runs inside the reply's own signal.
    reply->deleteLater();
    // Cleared before any signal or alert, so requestInProgress() is already false for whoever
    // reacts to them.
    if (_reply == reply)
        _reply.clear();
    // The answer's content is not read: a success status means the sign-up is done.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl url = reply->request().url();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        emit signupFinished(true);
        return;
    }
    QString description = reply->errorString();
    // A status such as 304 can arrive without a network error, and then errorString() says nothing
    // useful.
    if (reply->error() == QNetworkReply::NoError || description.isEmpty())
        description = u"The server answered with status %1"_s.arg(status);
    _signupFailed(description, url);
}

void MailingListController::_signupFailed(const QString& description, const QUrl& url)
{
    // The service's address without the query, which holds the user's e-mail address; error
    // texts that quote the request lose their query too.
    const QString shown = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                              .toString();
    QString safeDescription = description;
    // Cuts from "?" to the next space: "/add?list=fymac&email=x - server replied" becomes "/add -
    // server replied".
    safeDescription.replace(QRegularExpression(u"\\?\\S*"_s), QString());
    // Both values go into one arg() call, so a "%2" inside the error text is not taken for a
    // placeholder, as it could be with chained calls.
    logFailure(u"Connection failed! Error - %1 %2"_s.arg(safeDescription, shown));
    // Undoes the false that join() stored, and does so before the alert runs.
    UserDefaults::standardUserDefaults().setBool(true, ShowMailingListDialogPreference);
    AlertRequest request;
    request.identifier = u"SubscribeFailed"_s;
    request.messageText = LocalizedString(u"SubscribeFailed"_s);
    request.informativeText = u"%1\n\n%2\n%3"_s.arg(LocalizedString(u"SubscribeFailedDescription"_s),
                                                    safeDescription, shown);
    request.buttons = {LocalizedString(u"TrySubscribingLater"_s)};
    Alerts::run(request);
    emit signupFinished(false);
}
