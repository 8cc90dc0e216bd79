// Every alert and question a document shows goes through one replaceable object, so that tests
// answer them and a headless run never blocks on a dialog. The interface shows the alert and
// answers the button chosen; the standard one uses Qt message boxes.
//
// Texts come from the application's string tables by key: the key that names the message is
// also the alert's identifier, which tests match on.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

enum class AlertStyle { Warning, Informational, Critical };

struct AlertRequest
{
    QString identifier;        // the message key, "FileCopyFailed"
    QString messageText;       // localised
    QString informativeText;   // localised, arguments filled in
    QStringList buttons;       // localised titles, the first is the default; never empty
    AlertStyle style = AlertStyle::Warning;
    // A sheet on this window; application-modal when null.
    QWidget* window = nullptr;
    // When valid, the alert is centred over this rectangle (screen coordinates) instead.
    QRect anchor;
    // The button that Escape or closing the alert chooses; the last one when -1.
    int cancelButton = -1;
    // When set, the alert shows a "Do not show this message again" box and writes its state
    // here when it ends.
    bool* suppressionButtonState = nullptr;
};

class Alerts
{
public:
    virtual ~Alerts();

    // Shows the alert and answers the index of the button chosen (0 for the first button).
    virtual int runAlert(const AlertRequest& request) = 0;

    // The alerts in use: the standard ones unless replaced.
    static Alerts& shared();
    // Replaces the alerts in use (not owned); nullptr restores the standard ones.
    static void setShared(Alerts* alerts);

    // Runs the request on the main thread (handed over and waited for from other threads)
    // through the alerts in use.
    static int run(const AlertRequest& request);
    // An application-modal alert from keys: the message and informative texts are looked up,
    // the informative text receives the arguments (%1, %2, ...), each button key is looked up.
    static int runWithKeys(const QString& messageKey, const QString& informativeKey,
                           const QStringList& arguments, const QStringList& buttonKeys,
                           AlertStyle style = AlertStyle::Warning);
};

// The standard alerts: a QMessageBox, modal to the application or to the given window.
class DialogAlerts : public Alerts
{
public:
    int runAlert(const AlertRequest& request) override;
};
