/*
 * Ties a document's edited state to its undo manager and gives a document without a file its
 * number when its name is first asked for. The constructor connects three undo signals to
 * updateChangeCount. A number taken in displayName goes back to the process-wide set when the
 * document gets a file or is destroyed.
 */
#include "Documents/Document.h"

#include "Platform/Core/Bundle.h"

#include <QFileInfo>
#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The numbers the open untitled documents hold. A document's folder may be named from its
// restore worker, so the numbers have a lock.
std::mutex gUntitledNumbersLock;
QSet<int>& untitledNumbers()
{
    static QSet<int> numbers;
    return numbers;
}

}

Document::Document()
    : _undoManager(std::make_unique<UndoManager>())
{
    // A group that closes during an undo or redo is skipped, because didUndo and didRedo below
    // count that step.
    connect(_undoManager.get(), &UndoManager::didCloseUndoGroup, this, [this] {
        if (!_undoManager->isUndoing() && !_undoManager->isRedoing())
            updateChangeCount(ChangeDone);
    });
    connect(_undoManager.get(), &UndoManager::didUndo, this, [this] { updateChangeCount(ChangeUndone); });
    connect(_undoManager.get(), &UndoManager::didRedo, this, [this] { updateChangeCount(ChangeRedone); });
}

Document::~Document()
{
    _releaseUntitledNumber();
}

void Document::_releaseUntitledNumber()
{
    std::lock_guard guard(gUntitledNumbersLock);
    if (_untitledNumber > 0)
        untitledNumbers().remove(_untitledNumber);
    _untitledNumber = 0;
}

void Document::setFileURL(const QUrl& url)
{
    if (_fileURL == url)
        return;
    _fileURL = url;
    if (!url.isEmpty())
        _releaseUntitledNumber();
    emit displayNameChanged();
}

QString Document::displayName() const
{
    if (!_displayName.isEmpty())
        return _displayName;
    if (!_fileURL.isEmpty()) {
        const QString name = QFileInfo(_fileURL.toLocalFile()).fileName();
        if (!name.isEmpty())
            return name;
        return _fileURL.fileName();
    }
    std::unique_lock guard(gUntitledNumbersLock);
    // Takes the lowest free number and keeps it: with 1 and 3 held the loop stops at 2, and the
    // title stays "Untitled 2" even after 1 is free.
    if (_untitledNumber == 0) {
        int number = 1;
        while (untitledNumbers().contains(number))
            ++number;
        untitledNumbers().insert(number);
        _untitledNumber = number;
    }
    const int number = _untitledNumber;
    guard.unlock();
    const QString untitled = LocalizedString(u"Untitled"_s);
    return number == 1 ? untitled : u"%1 %2"_s.arg(untitled).arg(number);
}

void Document::setDisplayName(const QString& name)
{
    _displayName = name;
    emit displayNameChanged();
}

void Document::updateChangeCount(ChangeType change)
{
    const bool wasEdited = isDocumentEdited();
    switch (change) {
    case ChangeDone:
    case ChangeRedone: ++_changeCount; break;
    // The count may go below zero: an undo right after ChangeCleared gives -1, which counts as
    // edited, and the redo brings it back to 0.
    case ChangeUndone: --_changeCount; break;
    case ChangeCleared: _changeCount = 0; break;
    }
    if (wasEdited != isDocumentEdited())
        emit documentEditedChanged(isDocumentEdited());
}

void Document::close()
{
    if (_closed)
        return;
    _closed = true;
    _undoManager->removeAllActions();
}
