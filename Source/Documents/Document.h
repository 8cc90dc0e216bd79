// A document: a file it was read from or will be written to, a type, a name to show, an undo
// manager, and a count of unsaved changes that follows the undo manager: each closed undo step
// and each redo adds one, each undo takes one away, and saving (or reverting) clears it.
//
// A document without a file is untitled: it shows "Untitled", and while others are open
// "Untitled 2", "Untitled 3", ... (the lowest number no other untitled document holds).
//
// Main thread only.
#pragma once

#include "Platform/Runtime/UndoManager.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class Document : public QObject
{
    Q_OBJECT

public:
    enum ChangeType { ChangeDone, ChangeUndone, ChangeRedone, ChangeCleared };

    Document();
    ~Document() override;

    QUrl fileURL() const { return _fileURL; }
    void setFileURL(const QUrl& url);
    QString fileType() const { return _fileType; }
    void setFileType(const QString& type) { _fileType = type; }

    // The file's name, extension included; for an untitled document its numbered title. A
    // name set with setDisplayName wins over both.
    QString displayName() const;
    void setDisplayName(const QString& name);

    UndoManager* undoManager() const { return _undoManager.get(); }

    int changeCount() const { return _changeCount; }
    bool isDocumentEdited() const { return _changeCount != 0; }
    void updateChangeCount(ChangeType change);

    // Ends the document's life: its undo steps go. Later calls do nothing.
    virtual void close();
    bool isClosed() const { return _closed; }

signals:
    void documentEditedChanged(bool edited);
    void displayNameChanged();

private:
    void _releaseUntitledNumber();

    std::unique_ptr<UndoManager> _undoManager;
    QUrl _fileURL;
    QString _fileType;
    QString _displayName;
    mutable int _untitledNumber = 0;   // given on the first request of the name
    int _changeCount = 0;
    bool _closed = false;
};
