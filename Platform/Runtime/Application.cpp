#include "Platform/Runtime/Application.h"

#include <QThread>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

Application::~Application() = default;

Application* Application::instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

int Application::deliveryLoopLevel() const
{
    return _deliveryLoopLevels.empty() ? -1 : _deliveryLoopLevels.back();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    QThread* current = QThread::currentThread();
    if (current != thread())
        return QApplication::notify(receiver, event);
    const int loopLevel = current->loopLevel();
    // A delivery is the outermost of its loop when no delivery runs around it, or when the one
    // around it started the loop this one is delivered by.
    const bool outermost = _deliveryLoopLevels.empty() || _deliveryLoopLevels.back() < loopLevel;
    _deliveryLoopLevels.push_back(loopLevel);
    struct Pop
    {
        std::vector<int>& levels;
        ~Pop() { levels.pop_back(); }
    };
    bool result = false;
    {
        Pop pop{_deliveryLoopLevels};
        result = QApplication::notify(receiver, event);
    }
    if (outermost)
        emit outermostEventDelivered(loopLevel);
    return result;
}
