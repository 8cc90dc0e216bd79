/*
 * Turns alert requests into an answer, the index of the chosen button. run moves to the main
 * thread and asks whichever Alerts object is in use; runWithKeys first builds the request from
 * string keys and then goes the same way. DialogAlerts is the fallback that shows a message box
 * and blocks until it ends.
 */
#include "Documents/Alerts.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Threads/MainThread.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include <atomic>

namespace {

// Null stands for the standard alerts. It is atomic because shared and setShared may be called
// from different threads; the object pointed to must outlive its use here.
std::atomic<Alerts*> gAlerts = nullptr;

DialogAlerts& standardAlerts()
{
    static DialogAlerts alerts;
    return alerts;
}

}

Alerts::~Alerts() = default;

Alerts& Alerts::shared()
{
    Alerts* alerts = gAlerts.load();
    return alerts ? *alerts : standardAlerts();
}

void Alerts::setShared(Alerts* alerts)
{
    gAlerts.store(alerts);
}

int Alerts::run(const AlertRequest& request)
{
    // Written by the lambda through a reference, which is sound because performAndWait returns
    // after the lambda has run.
    int answer = 0;
    // Dialogs and the tests' stand-ins live on the main thread.
    MainThread::performAndWait([&] { answer = shared().runAlert(request); });
    return answer;
}

int Alerts::runWithKeys(const QString& messageKey, const QString& informativeKey,
                        const QStringList& arguments, const QStringList& buttonKeys, AlertStyle style)
{
    AlertRequest request;
    request.identifier = messageKey;
    request.messageText = LocalizedString(messageKey);
    QString informative = informativeKey.isEmpty() ? QString() : LocalizedString(informativeKey);
    // Each arg() call fills the lowest numbered place left, so the arguments must be listed in the
    // order of %1, %2 and so on.
    for (const QString& argument : arguments)
        informative = informative.arg(argument);
    request.informativeText = informative;
    for (const QString& key : buttonKeys)
        request.buttons.append(LocalizedString(key));
    if (request.buttons.isEmpty())
        request.buttons.append(LocalizedString(QStringLiteral("OK")));
    request.style = style;
    return run(request);
}

int DialogAlerts::runAlert(const AlertRequest& request)
{
    QMessageBox box(request.window);
    switch (request.style) {
    case AlertStyle::Warning: box.setIcon(QMessageBox::Warning); break;
    case AlertStyle::Informational: box.setIcon(QMessageBox::Information); break;
    case AlertStyle::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    box.setWindowModality(request.window ? Qt::WindowModal : Qt::ApplicationModal);
    QList<QAbstractButton*> buttons;
    const QStringList titles = request.buttons.isEmpty()
                                   ? QStringList{LocalizedString(QStringLiteral("OK"))}
                                   : request.buttons;
    // An index outside the titles falls back to the last button: with three titles, both -1 and 3
    // give 2.
    const int cancel = request.cancelButton >= 0 && request.cancelButton < titles.size()
                           ? request.cancelButton
                           : int(titles.size()) - 1;
    // Buttons are appended in title order, so a position in this list is the answer returned
    // below. With a single title, that button is both the default and the escape button.
    for (int i = 0; i < titles.size(); ++i) {
        QPushButton* button = box.addButton(titles[i], i == 0 ? QMessageBox::AcceptRole
                                                               : QMessageBox::RejectRole);
        if (i == 0)
            box.setDefaultButton(button);
        if (i == cancel)
            box.setEscapeButton(button);
        buttons.append(button);
    }
    if (request.suppressionButtonState) {
        auto* suppression = new QCheckBox(LocalizedString(QStringLiteral("DoNotShowAgain")), &box);
        suppression->setChecked(*request.suppressionButtonState);
        box.setCheckBox(suppression);
    }
    // The box has no final size before it is shown, so it is adjusted first; centring needs its
    // real width and height.
    if (request.anchor.isValid()) {
        box.adjustSize();
        box.move(request.anchor.center() - QPoint(box.width() / 2, box.height() / 2));
    }
    box.exec();
    if (request.suppressionButtonState && box.checkBox())
        *request.suppressionButtonState = box.checkBox()->isChecked();
    const int index = int(buttons.indexOf(box.clickedButton()));
    // Closing the box without a button counts as the cancelling button.
    return index < 0 ? cancel : index;
}
