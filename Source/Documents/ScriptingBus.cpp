#include "Documents/ScriptingBus.h"

#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>

using namespace Qt::StringLiterals;

const QString ScriptingOverSessionBusPreference = u"ScriptingOverSessionBus"_s;
const QString ScriptingBus::kServiceName = u"org.frambly.Nixel"_s;
const QString ScriptingBus::kDocumentInterface = u"org.frambly.Nixel.Document"_s;
const QString ScriptingBus::kDocumentsPath = u"/Documents"_s;

// The script commands of one document, and nothing else. A document that has gone answers as an
// empty one would: nothing happens and checks fail.
class DocumentScriptingAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.frambly.Nixel.Document")

public:
    DocumentScriptingAdaptor(QObject* holder, ComicDocument* document)
        : QDBusAbstractAdaptor(holder), _document(document)
    {
    }

public slots:
    void AddPage() { if (_document) _document->scripterSaysAddPage(); }
    void DeletePage() { if (_document) _document->scripterSaysDeletePage(); }
    void AddCaption() { if (_document) _document->scripterSaysAddCaption(); }
    void DeleteComicElement() { if (_document) _document->scripterSaysDeleteComicelement(); }
    void BringForward() { if (_document) _document->scripterSaysBringForward(); }
    void BringToFront() { if (_document) _document->scripterSaysBringToFront(); }
    void SendBackward() { if (_document) _document->scripterSaysSendBackward(); }
    void SendToBack() { if (_document) _document->scripterSaysSendToBack(); }
    void SelectAll() { if (_document) _document->scripterSaysSelectAll(); }
    void DeselectAll() { if (_document) _document->scripterSaysDeselectAll(); }
    bool SelectSheet(int index) { return _document && _document->scripterSaysSelectSheetAtIndex(index); }
    bool Validate() { return _document && _document->scripterSaysValidate(); }

private:
    QPointer<ComicDocument> _document;
};

// Finds a document by the name scripts know it by.
class DocumentsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.frambly.Nixel.Documents")

public:
    explicit DocumentsAdaptor(QObject* root) : QDBusAbstractAdaptor(root) {}

public slots:
    // The object path of the document with that file name; "/" when there is none.
    QDBusObjectPath DocumentNamed(const QString& name)
    {
        ScriptingBus& bus = ScriptingBus::shared();
        const QString path = bus.objectPathOf(bus.documentNamed(name));
        return QDBusObjectPath(path.isEmpty() ? u"/"_s : path);
    }
};

ScriptingBus& ScriptingBus::shared()
{
    // Kept for the life of the process, like the bus connection it serves on.
    static auto* const bus = new ScriptingBus;
    return *bus;
}

ScriptingBus::ScriptingBus() = default;

bool ScriptingBus::_startServing()
{
    if (_serving)
        return true;
    QDBusConnection connection = QDBusConnection::sessionBus();
    if (!connection.isConnected()) {
        logFailure(u"scripting over the session bus is on, but there is no session bus"_s);
        return false;
    }
    if (!connection.registerService(kServiceName)) {
        logFailure(u"scripting over the session bus: the name %1 is taken (%2)"_s.arg(kServiceName, connection.lastError().message()));
        return false;
    }
    _root = new QObject(this);
    new DocumentsAdaptor(_root);
    connection.registerObject(kDocumentsPath, _root, QDBusConnection::ExportAdaptors);
    _serving = true;
    return true;
}

bool ScriptingBus::documentOpened(ComicDocument* document)
{
    if (!document || _offered.contains(document))
        return false;
    if (!UserDefaults::standardUserDefaults().boolForKey(ScriptingOverSessionBusPreference))
        return false;
    if (!_startServing())
        return false;
    auto* holder = new QObject(this);
    new DocumentScriptingAdaptor(holder, document);
    const QString path = u"%1/%2"_s.arg(kDocumentsPath).arg(_nextNumber++);
    if (!QDBusConnection::sessionBus().registerObject(path, holder, QDBusConnection::ExportAdaptors)) {
        logFailure(u"scripting over the session bus: could not offer %1 at %2"_s.arg(document->displayName(), path));
        delete holder;
        return false;
    }
    _offered.insert(document, {path, holder});
    // A document that goes without being closed leaves the bus too.
    connect(document, &QObject::destroyed, this, [this, document] { documentClosed(document); });
    return true;
}

void ScriptingBus::documentClosed(ComicDocument* document)
{
    const auto found = _offered.constFind(document);
    if (found == _offered.constEnd())
        return;
    QDBusConnection::sessionBus().unregisterObject(found->path);
    delete found->holder;
    _offered.erase(found);
}

void ScriptingBus::preferenceChanged()
{
    if (UserDefaults::standardUserDefaults().boolForKey(ScriptingOverSessionBusPreference)) {
        for (ComicDocument* document : AppController::sharedAppController().documents())
            documentOpened(document);
        return;
    }
    const QList<const ComicDocument*> offered = _offered.keys();
    for (const ComicDocument* document : offered)
        documentClosed(const_cast<ComicDocument*>(document));
    if (_serving) {
        QDBusConnection connection = QDBusConnection::sessionBus();
        connection.unregisterObject(kDocumentsPath);
        connection.unregisterService(kServiceName);
        delete _root;
        _root = nullptr;
        _serving = false;
    }
}

QString ScriptingBus::objectPathOf(const ComicDocument* document) const
{
    return document ? _offered.value(document).path : QString();
}

ComicDocument* ScriptingBus::documentNamed(const QString& name) const
{
    for (auto it = _offered.constBegin(); it != _offered.constEnd(); ++it) {
        auto* document = const_cast<ComicDocument*>(it.key());
        if (document->lastComponentOfFileName() == name)
            return document;
    }
    return nullptr;
}

#include "ScriptingBus.moc"
