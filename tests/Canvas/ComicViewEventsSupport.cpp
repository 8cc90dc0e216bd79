/*
 * Drives a real canvas widget with synthetic mouse events. The fixture shows the view, links it
 * and the document both ways, and turns canvas points into the viewport pixels that events are
 * sent at. Element moves asked for during a drag change the containers themselves, so a test can
 * undo them.
 */
#include "Canvas/ComicViewEventsSupport.h"

#include "Model/Element.h"
#include "Model/ElementContext.h"

#include <QApplication>

void EventDocument::moveElement(Element* element, ElementContext* context, bool warn)
{
    FakeComicDocument::moveElement(element, context, warn);
    ElementContext* old = element->context();
    if (!old || !context || old == context)
        return;
    // This shared pointer keeps the element alive between leaving one container and entering the
    // other, and the undo closure holds it too.
    const std::shared_ptr<Element> keep = std::static_pointer_cast<Element>(element->shared_from_this());
    undo.registerUndo(element, [keep, old] { keep->setContext(old); });
    old->deleteElement(element);
    context->addElement(keep);
}

EventCanvasFixture::EventCanvasFixture(QSize viewport)
{
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(viewport);
    view.show();
    QCoreApplication::processEvents();
    view.setDelegate(&document);
    document.view = &view;
    view.awakeFromNib();
    view.adjustBoundsIfNeeded();
}

EventCanvasFixture::~EventCanvasFixture()
{
    view.stopObservingDelegate();
    document.view = nullptr;
    // Drops the undo closures, which hold elements, while the document is still whole.
    document.undo.removeAllActions();
}

void EventCanvasFixture::settle()
{
    view.adjustBoundsIfNeeded();
    QCoreApplication::processEvents();
    document.undo.removeAllActions();
}

QPoint EventCanvasFixture::viewportPoint(Point canvasPoint) const
{
    const Point p = view.convertPointToViewport(canvasPoint);
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

void EventCanvasFixture::mouse(QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons,
                               Qt::KeyboardModifiers modifiers)
{
    QWidget* vp = view.viewport();
    QMouseEvent event(type, QPointF(position), vp->mapToGlobal(QPointF(position)), button, buttons, modifiers);
    QCoreApplication::sendEvent(vp, &event);
}
