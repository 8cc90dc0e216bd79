#include "Documents/ScriptingBus.h"

#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

using namespace Qt::StringLiterals;

const QString ScriptingOverSessionBusPreference = u"ScriptingOverSessionBus"_s;
const QString ScriptingBus::kServiceName = u"org.frambly.Nixel"_s;
const QString ScriptingBus::kDocumentInterface = u"org.frambly.Nixel.Document"_s;
const QString ScriptingBus::kDocumentsPath = u"/Documents"_s;
const QString ScriptingBus::kSheetInterface = u"org.frambly.Nixel.Sheet"_s;
const QString ScriptingBus::kElementInterface = u"org.frambly.Nixel.Element"_s;
const QString ScriptingBus::kSheetsFolder = u"Sheets"_s;
const QString ScriptingBus::kElementsFolder = u"Elements"_s;

namespace {

const QString kPropertiesInterface = u"org.freedesktop.DBus.Properties"_s;
const QString kIntrospectableInterface = u"org.freedesktop.DBus.Introspectable"_s;
const QString kNoSuchObject = u"org.frambly.Nixel.Error.NoSuchObject"_s;

// The eight read-only numbers of every styled object, under the names scripts use.
const char* const kNumberProperties[] = {"frameOriginX", "frameOriginY", "frameSizeWidth", "frameSizeHeight",
                                         "redrawRectOriginX", "redrawRectOriginY", "redrawRectSizeWidth",
                                         "redrawRectSizeHeight"};

QString numberPropertiesXML()
{
    QString xml;
    for (const char* name : kNumberProperties)
        xml += u"    <property name=\"%1\" type=\"d\" access=\"read\"/>\n"_s.arg(QLatin1String(name));
    return xml;
}

} // namespace

// The sheets ("<document>/Sheets/<index>") or the elements ("<document>/Elements/<index>") of
// one document's comic, by their index in the comic's lists as scripts name them. The lists
// change as the user edits, so the objects are answered from the comic at each call.
class ComicObjectsOnBus : public QDBusVirtualObject
{
public:
    enum class Kind { Sheets, Elements };

    ComicObjectsOnBus(ComicDocument* document, const QString& documentPath, Kind kind, QObject* parent)
        : QDBusVirtualObject(parent), _document(document), _documentPath(documentPath), _kind(kind)
    {
    }

    QString folderPath() const
    {
        return _documentPath + u'/' + (_kind == Kind::Sheets ? ScriptingBus::kSheetsFolder : ScriptingBus::kElementsFolder);
    }

    QString introspect(const QString& path) const override
    {
        Comic* comic = _comic();
        if (path == folderPath()) {
            // The folder lists its objects; they come and go with the comic's lists.
            QString xml;
            const qsizetype count = !comic ? 0 : _kind == Kind::Sheets ? qsizetype(comic->sheets().size())
                                                                       : qsizetype(comic->elements().size());
            for (qsizetype i = 0; i < count; ++i)
                xml += u"  <node name=\"%1\"/>\n"_s.arg(i);
            return xml;
        }
        if (!_objectAt(path))
            return QString();
        if (_kind == Kind::Sheets)
            return u"  <interface name=\"org.frambly.Nixel.Sheet\">\n"_s + numberPropertiesXML()
                 + u"    <property name=\"index\" type=\"i\" access=\"read\"/>\n"
                   "    <property name=\"elements\" type=\"ao\" access=\"read\"/>\n"
                   "  </interface>\n"_s;
        return u"  <interface name=\"org.frambly.Nixel.Element\">\n"_s + numberPropertiesXML()
             + u"    <property name=\"index\" type=\"i\" access=\"read\"/>\n"
               "    <property name=\"className\" type=\"s\" access=\"read\"/>\n"
               "    <property name=\"sheet\" type=\"o\" access=\"read\"/>\n"
               "    <method name=\"MoveToOrigin\"/>\n"
               "    <method name=\"ChangeSheet\">\n"
               "      <arg name=\"container\" type=\"o\" direction=\"in\"/>\n"
               "      <arg name=\"done\" type=\"b\" direction=\"out\"/>\n"
               "    </method>\n"
               "  </interface>\n"_s;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QDBusConnection bus(connection);
        if (message.interface() == kIntrospectableInterface && message.member() == u"Introspect"_s) {
            const QString body = introspect(message.path());
            if (body.isEmpty() && message.path() != folderPath()) {
                bus.send(message.createErrorReply(kNoSuchObject, u"%1 names no object of an open comic"_s.arg(message.path())));
                return true;
            }
            const QString standard = message.path() == folderPath() ? QString() : QStringLiteral(
                "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
                "    <method name=\"Get\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"property_name\" type=\"s\" direction=\"in\"/><arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
                "    <method name=\"GetAll\"><arg name=\"interface_name\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"values\" type=\"a{sv}\" direction=\"out\"/></method>\n"
                "  </interface>\n"
                "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                "    <method name=\"Introspect\"><arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method>\n"
                "  </interface>\n");
            bus.send(message.createReply(QString(QStringLiteral(
                "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n")
                + body + standard + u"</node>\n"_s)));
            return true;
        }
        Element* object = _objectAt(message.path());
        if (!object) {
            bus.send(message.createErrorReply(kNoSuchObject, u"%1 names no object of an open comic"_s.arg(message.path())));
            return true;
        }
        const QString interface = message.interface();
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (interface == kPropertiesInterface) {
            if (member == u"Get"_s && arguments.size() == 2) {
                const QVariant value = _property(object, arguments.at(1).toString());
                if (!value.isValid()) {
                    bus.send(message.createErrorReply(QDBusError::UnknownProperty,
                                                      u"no property %1"_s.arg(arguments.at(1).toString())));
                    return true;
                }
                bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
            if (member == u"GetAll"_s) {
                QVariantMap all;
                for (const QString& name : _propertyNames())
                    all.insert(name, _property(object, name));
                bus.send(message.createReply(QVariant::fromValue(all)));
                return true;
            }
            if (member == u"Set"_s) {
                bus.send(message.createErrorReply(QDBusError::PropertyReadOnly, u"the properties are read-only"_s));
                return true;
            }
        }
        const bool elementCall = _kind == Kind::Elements && (interface.isEmpty() || interface == ScriptingBus::kElementInterface);
        if (elementCall && member == u"MoveToOrigin"_s && arguments.isEmpty()) {
            object->scripterSaysMoveToOrigin();
            bus.send(message.createReply());
            return true;
        }
        if (elementCall && member == u"ChangeSheet"_s && arguments.size() == 1) {
            // The container is named by its path: a sheet, or a panel or group among the elements.
            Element* container = _containerAt(arguments.at(0).value<QDBusObjectPath>().path());
            bool done = false;
            if (container && container != object) {
                ElementContext* before = object->context();
                object->scripterSaysChangeSheet({{u"sheet"_s, QVariant::fromValue(static_cast<QObject*>(container))}});
                done = object->context() != before || before == container;
            }
            bus.send(message.createReply(QVariant(done)));
            return true;
        }
        bus.send(message.createErrorReply(QDBusError::UnknownMethod,
                                          u"no method %1 of %2 on %3"_s.arg(member, interface, message.path())));
        return true;
    }

private:
    Comic* _comic() const { return _document ? _document->comic() : nullptr; }

    // The object at "<folder>/<index>" of this kind; nil for anything else.
    Element* _objectAt(const QString& path) const
    {
        const QString prefix = folderPath() + u'/';
        if (!path.startsWith(prefix))
            return nullptr;
        bool ok = false;
        const qsizetype index = path.mid(prefix.size()).toLongLong(&ok);
        Comic* comic = _comic();
        if (!ok || index < 0 || !comic)
            return nullptr;
        const QString key = _kind == Kind::Sheets ? u"sheets"_s : u"elements"_s;
        return dynamic_cast<Element*>(comic->valueAtIndex(index, key).get());
    }

    // A container named by path: a sheet of this comic, or a panel or group among its elements.
    Element* _containerAt(const QString& path) const
    {
        Comic* comic = _comic();
        if (!comic)
            return nullptr;
        for (const char* folder : {"Sheets", "Elements"}) {
            const QString prefix = _documentPath + u'/' + QLatin1String(folder) + u'/';
            if (!path.startsWith(prefix))
                continue;
            bool ok = false;
            const qsizetype index = path.mid(prefix.size()).toLongLong(&ok);
            if (!ok || index < 0)
                return nullptr;
            return dynamic_cast<ElementContext*>(
                comic->valueAtIndex(index, folder[0] == 'S' ? u"sheets"_s : u"elements"_s).get());
        }
        return nullptr;
    }

    QStringList _propertyNames() const
    {
        QStringList names;
        for (const char* name : kNumberProperties)
            names.append(QLatin1String(name));
        names.append(u"index"_s);
        if (_kind == Kind::Sheets)
            names.append(u"elements"_s);
        else
            names.append({u"className"_s, u"sheet"_s});
        return names;
    }

    QString _pathOfSheet(const Sheet* sheet) const
    {
        Comic* comic = _comic();
        if (!comic || !sheet)
            return u"/"_s;
        const std::vector<std::shared_ptr<Sheet>> sheets = comic->sheets();
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].get() == sheet)
                return _documentPath + u'/' + ScriptingBus::kSheetsFolder + u'/' + QString::number(i);
        return u"/"_s;
    }

    qsizetype _indexOfElement(const Element* element) const
    {
        Comic* comic = _comic();
        if (!comic)
            return -1;
        const auto& elements = comic->elements();
        for (size_t i = 0; i < elements.size(); ++i)
            if (elements[i].get() == element)
                return qsizetype(i);
        return -1;
    }

    QVariant _property(Element* object, const QString& name) const
    {
        for (const char* number : kNumberProperties)
            if (name == QLatin1String(number))
                return QVariant(double(object->valueForKey(name).toFloat()));
        if (name == u"index"_s) {
            if (_kind == Kind::Elements)
                return QVariant(int(_indexOfElement(object)));
            const QString path = _pathOfSheet(static_cast<Sheet*>(object));
            return QVariant(path.section(u'/', -1).toInt());
        }
        if (_kind == Kind::Sheets && name == u"elements"_s) {
            QList<QDBusObjectPath> paths;
            for (const std::shared_ptr<Element>& element : static_cast<Sheet*>(object)->elements())
                if (const qsizetype index = _indexOfElement(element.get()); index >= 0)
                    paths.append(QDBusObjectPath(_documentPath + u'/' + ScriptingBus::kElementsFolder + u'/'
                                                 + QString::number(index)));
            return QVariant::fromValue(paths);
        }
        if (_kind == Kind::Elements && name == u"className"_s)
            return QVariant(object->className());
        if (_kind == Kind::Elements && name == u"sheet"_s)
            return QVariant::fromValue(QDBusObjectPath(_pathOfSheet(object->sheet())));
        return QVariant();
    }

    QPointer<ComicDocument> _document;
    QString _documentPath;
    Kind _kind;
};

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
    // The paths of the comic's sheets and of all its elements, in the comic's order.
    QList<QDBusObjectPath> Sheets() const { return _paths(ScriptingBus::kSheetsFolder); }
    QList<QDBusObjectPath> Elements() const { return _paths(ScriptingBus::kElementsFolder); }

private:
    QList<QDBusObjectPath> _paths(const QString& folder) const
    {
        QList<QDBusObjectPath> paths;
        Comic* comic = _document ? _document->comic() : nullptr;
        if (!comic)
            return paths;
        const size_t count = folder == ScriptingBus::kSheetsFolder ? comic->sheets().size() : comic->elements().size();
        const QString base = ScriptingBus::shared().objectPathOf(_document) + u'/' + folder + u'/';
        for (size_t i = 0; i < count; ++i)
            paths.append(QDBusObjectPath(base + QString::number(i)));
        return paths;
    }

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
    // The comic's sheets and elements below the document's path.
    for (const auto kind : {ComicObjectsOnBus::Kind::Sheets, ComicObjectsOnBus::Kind::Elements}) {
        auto* objects = new ComicObjectsOnBus(document, path, kind, holder);
        if (!QDBusConnection::sessionBus().registerVirtualObject(objects->folderPath(), objects,
                                                                 QDBusConnection::SubPath))
            logFailure(u"scripting over the session bus: could not offer the objects of %1 at %2"_s.arg(
                document->displayName(), objects->folderPath()));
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
    QDBusConnection::sessionBus().unregisterObject(found->path + u'/' + kSheetsFolder);
    QDBusConnection::sessionBus().unregisterObject(found->path + u'/' + kElementsFolder);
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
