// Scripting from other programs over the user's session bus: while the preference
// "ScriptingOverSessionBus" is on (it is off unless the user turns it on), every open comic
// document is an object "/Documents/<n>" of the service "org.frambly.Nixel" offering the
// document's script commands (interface "org.frambly.Nixel.Document"; a sheet is chosen by its
// index, an index out of range is refused). Below it, "/Documents/<n>/Sheets/<i>" is the comic's
// sheet i and "/Documents/<n>/Elements/<i>" element i of the comic's flat list (interfaces
// "org.frambly.Nixel.Sheet" and "org.frambly.Nixel.Element"): both with the eight read-only
// frame and redraw-rectangle numbers as properties, elements with the commands MoveToOrigin and
// ChangeSheet(container path). The object "/Documents" finds a document by its file name, as
// scripts name documents.
//
// Main thread only: calls arrive through the main event loop.
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class ComicDocument;

extern const QString ScriptingOverSessionBusPreference;  // "ScriptingOverSessionBus"

class ScriptingBus : public QObject
{
    Q_OBJECT

public:
    static const QString kServiceName;        // "org.frambly.Nixel"
    static const QString kDocumentInterface;  // "org.frambly.Nixel.Document"
    static const QString kDocumentsPath;      // "/Documents"
    static const QString kSheetInterface;     // "org.frambly.Nixel.Sheet"
    static const QString kElementInterface;   // "org.frambly.Nixel.Element"
    static const QString kSheetsFolder;       // "Sheets", below a document's path
    static const QString kElementsFolder;     // "Elements", below a document's path

    static ScriptingBus& shared();

    // Offers the document when the preference is on and the session bus answers; false (and
    // nothing offered) otherwise. A document is offered once.
    bool documentOpened(ComicDocument* document);
    // The document's object goes from the bus.
    void documentClosed(ComicDocument* document);
    // The object path of an offered document; empty otherwise.
    QString objectPathOf(const ComicDocument* document) const;
    bool isServing() const { return _serving; }
    // The preference changed: on, every open document is offered; off, all leave the bus and
    // the service name is given up.
    void preferenceChanged();

    // The document offered under the file name (its last path component); nil when none.
    ComicDocument* documentNamed(const QString& name) const;

private:
    ScriptingBus();
    bool _startServing();

    bool _serving = false;
    int _nextNumber = 1;
    struct Offered
    {
        QString path;
        QObject* holder = nullptr;
    };
    QHash<const ComicDocument*, Offered> _offered;
    QObject* _root = nullptr;
};
