// A user at the keyboard and mouse of the real application, for the tests that run the program
// itself: preloaded into it (LD_PRELOAD), it starts a new comic from the start window with
// Ctrl+N, waits for the comic window to show and then works it as a user would. FRAMBLY_DRIVE says what the user does:
//   "quit"       presses Ctrl+Q;
//   "edit-quit"  presses Ctrl+Shift+N (a new page, so the comic has unsaved changes), chooses
//                File > Quit with the mouse and clicks "Don't Save" when the save question comes.
// The headless platform's own complaints about window features it lacks are not the program's
// and are left out of its standard error.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kPollMs = 50;

QtMessageHandler previousHandler = nullptr;

void filterPlatformMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

QWidget* shownComicWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("ComicWindow"))
            return widget;
    return nullptr;
}

// Clicks the save question's "Don't Save" once it is up.
void answerDontSave()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text().startsWith(QLatin1String("Don"))) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
}

QWidget* shownStartWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->objectName() == QLatin1String("ComicChooser"))
            return widget;
    return nullptr;
}

QAction* actionTitled(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* action : actions)
        if (action->text() == title)
            return action;
    return nullptr;
}

// Opens the window's File menu from the menu bar and clicks its Quit item.
void chooseFileQuit(QWidget* window)
{
    auto* bar = window->findChild<QMenuBar*>();
    QAction* file = bar ? actionTitled(bar->actions(), QStringLiteral("File")) : nullptr;
    if (!file || !file->menu())
        return;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
    QMenu* menu = file->menu();
    QTimer::singleShot(kPollMs, menu, [menu] {
        if (QAction* quit = actionTitled(menu->actions(), QStringLiteral("Quit")))
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(quit).center());
    });
}

void work(QWidget* window, bool edit)
{
    // The question runs a loop of its own: a timer of its own answers it.
    auto* answer = new QTimer(qApp);
    QObject::connect(answer, &QTimer::timeout, answer, &answerDontSave);
    answer->start(kPollMs);
    if (edit) {
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        chooseFileQuit(window);
    } else {
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    }
}

void drive()
{
    const QByteArray mode = qgetenv("FRAMBLY_DRIVE");
    if (mode != "quit" && mode != "edit-quit")
        return;
    previousHandler = qInstallMessageHandler(filterPlatformMessages);
    auto* wait = new QTimer(qApp);
    QObject::connect(wait, &QTimer::timeout, wait, [wait, edit = mode == "edit-quit"] {
        QWidget* window = shownComicWindow();
        if (!window) {
            if (QWidget* start = shownStartWindow()) {
                if (!start->isActiveWindow())
                    start->activateWindow();
                else
                    QTest::keyClick(start, Qt::Key_N, Qt::ControlModifier);
            }
            return;
        }
        if (!window->isActiveWindow()) {
            window->activateWindow();
            return;
        }
        wait->stop();
        QTimer::singleShot(0, qApp, [window, edit] { work(window, edit); });
    });
    wait->start(kPollMs);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
