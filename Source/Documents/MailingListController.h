// The mailing-list sign-up window. The application shows it from its menu, and by itself a few
// seconds after launch while "ShowMailingListDialog" is on (until the user joins or declines).
//
// The sign-up service: GET https://<host>/services/mailinglists/add?list=fymac&email=<address>,
// where <host> is the user default "MailingListHost" (no built-in address: with no host set the
// sign-up cannot be sent and the failure alert shows). The query is built value by value, so
// every character of the address arrives as typed; only HTTPS with certificate checks is used;
// a request runs only after Join and times out after 60 s. A failed request or an answer that
// is not a success puts "ShowMailingListDialog" back on, so the window returns next launch.
// The address never appears in a log line or alert.
//
// Main thread only.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

extern const QString MailingListHostPreference;  // "MailingListHost": the sign-up service's host
extern const QString kMailingListPath;           // "/services/mailinglists/add"
extern const QString kMailingListName;           // "fymac"

class MailingListController : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRequestTimeoutMilliseconds = 60000;
    // Seconds after launch the window shows by itself.
    static constexpr double kAutomaticDisplayDelay = 5.0;

    // The one instance, made on first use: a floating, centred window.
    static MailingListController& sharedMailingListController();
    // Whether the window shows by itself after launch ("ShowMailingListDialog").
    static bool shouldDisplayAutomatically();
    // Schedules the automatic display kAutomaticDisplayDelay seconds from now when it should
    // show (the application calls it at launch). Answers whether it was scheduled.
    static bool scheduleAutomaticDisplay();

    // The join button's rule: longer than 5 characters, an "@" not at the start, a last "."
    // more than one character after the "@" and followed by at least two characters.
    static bool isPlausibleAddress(const QString& text);
    // The request's address for the service at endpoint (query values encoded one by one).
    static QUrl signupURL(const QUrl& endpoint, const QString& address);
    // https://<host>/services/mailinglists/add; empty when the host setting is empty or not a
    // valid host name.
    static QUrl endpointForHost(const QString& host);

    QLineEdit* emailField() const { return _emailField; }
    QPushButton* joinButton() const { return _joinButton; }

    // Actions of the buttons.
    void join();
    void joinNever();
    void joinLater();
    // The field changed: the join button follows the rule.
    void controlTextDidChange();
    // Sends the sign-up request for the address; the failure alert shows when it cannot be sent.
    void addEmailAddress(const QString& address);
    // Whether a request is under way.
    bool requestInProgress() const { return !_reply.isNull(); }

    // Tests: the network access used, and a service address used instead of the host setting
    // (plain HTTP allowed only through this).
    void setNetworkAccessManager(QNetworkAccessManager* manager);
    void setEndpointForTesting(const QUrl& endpoint) { _testEndpoint = endpoint; }
    void setRequestTimeoutForTesting(int milliseconds) { _timeout = milliseconds; }

signals:
    // A request ended: true for a success answer.
    void signupFinished(bool succeeded);

private:
    explicit MailingListController(QWidget* parent = nullptr);
    void _requestFinished(QNetworkReply* reply);
    void _signupFailed(const QString& description, const QUrl& url);

    QLabel* _messageLabel = nullptr;
    QLineEdit* _emailField = nullptr;
    QPushButton* _joinButton = nullptr;
    QPushButton* _neverButton = nullptr;
    QPushButton* _laterButton = nullptr;
    QNetworkAccessManager* _network = nullptr;
    QPointer<QNetworkReply> _reply;
    QUrl _testEndpoint;
    int _timeout = kRequestTimeoutMilliseconds;
};
