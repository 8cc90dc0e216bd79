// The objects of the multiple-selection table, arranged front-most first: elements by reverse
// stacking order within their container (containers in the order they first appear), sheets
// and anything else in the order given. Main thread only.
#pragma once

#include "Model/Element.h"

#include <QObject>
#include <QPointer>

#include <vector>

class Object;

class OrderedElementsArrayController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The objects the table lists (not owned: an object that goes is dropped when arranged).
    void setContent(const std::vector<Object*>& objects);
    const std::vector<Object*>& content() const { return _content; }

    // The content sorted front-most first.
    static std::vector<Object*> arrangeObjects(const std::vector<Object*>& objects);
    // Arranges the content again (after a restacking); announces contentRearranged.
    void rearrangeObjects();
    // The arranged objects still alive.
    std::vector<Object*> arrangedObjects() const;
    int count() const { return int(_arranged.size()); }
    // The element of an arranged row; nil for a row outside the table or an object that is no
    // element.
    Element* elementAtRow(int row) const;
    Object* objectAtRow(int row) const;

signals:
    void contentRearranged();

private:
    std::vector<Object*> _content;
    std::vector<QPointer<Object>> _arranged;
};
