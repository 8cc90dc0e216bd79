/*
 * Holds copied contents either on the system clipboard or in a named pasteboard's own memory, with
 * mimeData() choosing between the two for all reads. A writer calls declareTypes first and then
 * fills the contents it answers. Types left unset are promises: the first read of one reaches
 * retrieveData, which makes the bytes from the element archive or asks the owner, and the result
 * is kept for later reads.
 */
#include "Documents/Pasteboard.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/UUID.h"

#include <QClipboard>
#include <QGuiApplication>

#include <map>

using namespace Qt::StringLiterals;

const QString PDFPboardType = u"application/pdf"_s;
const QString TIFFPboardType = u"image/tiff"_s;
const QString FilenamesPboardType = u"text/uri-list"_s;
const QString StringPboardType = u"text/plain"_s;

const QString Pasteboard::GeneralPasteboardName = u"general"_s;

namespace {

// The system clipboard; nil in a program without a GUI application (it has none to offer).
QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace
const QString Pasteboard::DuplicatePasteboardName = u"FYNDuplicatePasteboard"_s;

// ============================================================================================
// PasteboardData
// ============================================================================================

PasteboardData::PasteboardData(const QStringList& types, PasteboardOwner* owner, QObject* ownerObject)
    : _declaredTypes(types), _owner(owner), _ownerObject(ownerObject)
{
}

PasteboardData::~PasteboardData() = default;

PasteboardOwner* PasteboardData::owner() const
{
    // The QPointer turns null when ownerObject is destroyed, which keeps a dangling _owner from
    // being handed out. A null ownerObject from the start likewise means no owner.
    return _ownerObject ? _owner : nullptr;
}

void PasteboardData::releaseOwner()
{
    // Declared types stay listed after this. Those without data read as empty, except an element
    // type whose bytes can still be made from the archive.
    _owner = nullptr;
    _ownerObject = nullptr;
}

QStringList PasteboardData::formats() const
{
    // Declared PDF and TIFF with TIFF and plain text set gives PDF, TIFF, plain text.
    QStringList types = _declaredTypes;
    for (const QString& type : QMimeData::formats())
        if (!types.contains(type))
            types.append(type);
    return types;
}

bool PasteboardData::hasFormat(const QString& mimeType) const
{
    // A promise counts as present, so this can be true for a type whose read then yields nothing.
    return _declaredTypes.contains(mimeType) || hasDataForType(mimeType);
}

bool PasteboardData::hasDataForType(const QString& mimeType) const
{
    // The base's own list: its hasFormat would ask formats(), which lists the promises too.
    return QMimeData::formats().contains(mimeType);
}

void PasteboardData::setElementArchive(const QString& type, const KeyedArchive& archive,
                                       std::function<QByteArray(const KeyedArchive&)> byteForm)
{
    // The type must also be among the declared ones, since retrieveData makes bytes for declared
    // types only.
    _elementType = type;
    _elementArchive = archive;
    _elementByteForm = std::move(byteForm);
}

void PasteboardData::replaceElementArchive(const KeyedArchive& archive)
{
    _elementArchive = archive;
    if (!_elementType.isEmpty()) {
        // Both steps are needed: bytes left in place would be served as they are, and a type left
        // in _asked would not be made again.
        removeFormat(_elementType);
        _asked.removeAll(_elementType);
    }
}

QVariant PasteboardData::retrieveData(const QString& mimeType, QMetaType type) const
{
    // While the owner is rendering, a nested read of another promised type gets only what is
    // already set. That type is not marked as asked, so a later read can still request it.
    if (!hasDataForType(mimeType) && _declaredTypes.contains(mimeType) && !_asked.contains(mimeType)
        && !_providing) {
        _asked.append(mimeType);
        auto* self = const_cast<PasteboardData*>(this);
        // The archive goes before the owner. Without an archive or a maker for its bytes, the
        // owner is asked for this type too.
        if (mimeType == _elementType && _elementByteForm && !_elementArchive.isEmpty()) {
            // The element archive's byte form, for readers outside this process.
            self->setData(mimeType, _elementByteForm(_elementArchive));
        } else if (PasteboardOwner* provider = owner()) {
            ++_provideRequests;
            _providing = true;
            provider->pasteboardProvideDataForType(*self, mimeType);
            _providing = false;
        }
    }
    return QMimeData::retrieveData(mimeType, type);
}

// ============================================================================================
// Pasteboard
// ============================================================================================

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard* general = [] {
        auto* pasteboard = new Pasteboard(GeneralPasteboardName);
        // Only this instance is tied to the clipboard; a Pasteboard constructed directly with the
        // same name keeps its contents in memory.
        pasteboard->_general = true;
        return pasteboard;
    }();
    return *general;
}

Pasteboard& Pasteboard::pasteboardWithName(const QString& name)
{
    if (name == GeneralPasteboardName)
        return generalPasteboard();
    // Kept for the process, as the system keeps named pasteboards.
    static std::map<QString, std::unique_ptr<Pasteboard>>* named = new std::map<QString, std::unique_ptr<Pasteboard>>;
    // A new name inserts a null pointer here, which is filled just below; later calls get the same
    // object.
    std::unique_ptr<Pasteboard>& pasteboard = (*named)[name];
    if (!pasteboard)
        pasteboard = std::make_unique<Pasteboard>(name);
    return *pasteboard;
}

std::unique_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName()
{
    // The caller owns this one. It is not in the map, so pasteboardWithName cannot find it by its
    // name.
    return std::make_unique<Pasteboard>(u"FYNPasteboard-"_s + createUUIDString());
}

Pasteboard::Pasteboard(const QString& name) : _name(name) {}

Pasteboard::~Pasteboard() = default;

PasteboardData* Pasteboard::declareTypes(const QStringList& types, PasteboardOwner* owner, QObject* ownerObject)
{
    auto data = std::make_unique<PasteboardData>(types, owner, ownerObject);
    // Taken now because the unique_ptr is null once ownership has moved. The pointer is good only
    // until the contents are replaced or cleared.
    PasteboardData* contents = data.get();
    if (_general) {
        QClipboard* clipboard = systemClipboard();
        if (!clipboard) {
            // The new contents are destroyed on this path, so callers must check for null before
            // filling them.
            logFailure(u"There is no clipboard to copy to"_s);
            return nullptr;
        }
        clipboard->setMimeData(data.release());
    } else {
        _data = std::move(data);
    }
    return contents;
}

const QMimeData* Pasteboard::mimeData() const
{
    if (_general) {
        const QClipboard* clipboard = systemClipboard();
        return clipboard ? clipboard->mimeData() : nullptr;
    }
    return _data.get();
}

PasteboardData* Pasteboard::ownData() const
{
    return const_cast<PasteboardData*>(qobject_cast<const PasteboardData*>(mimeData()));
}

QStringList Pasteboard::types() const
{
    const QMimeData* data = mimeData();
    return data ? data->formats() : QStringList();
}

QString Pasteboard::availableTypeFromArray(const QStringList& types) const
{
    const QMimeData* data = mimeData();
    if (!data)
        return QString();
    // The caller's order decides, not that of the contents: asking for TIFF then PDF answers TIFF
    // when both are there.
    for (const QString& type : types)
        if (data->hasFormat(type))
            return type;
    return QString();
}

QByteArray Pasteboard::dataForType(const QString& type) const
{
    const QMimeData* data = mimeData();
    // Reading a promised type can run the owner's rendering before this returns.
    return data && data->hasFormat(type) ? data->data(type) : QByteArray();
}

bool Pasteboard::setData(const QByteArray& bytes, const QString& type)
{
    PasteboardData* data = ownData();
    if (!data)
        return false;
    // The type need not be declared. Setting a promised type before its first read means the owner
    // is not asked for it.
    data->setData(type, bytes);
    return true;
}

void Pasteboard::clearContents()
{
    if (_general) {
        if (QClipboard* clipboard = systemClipboard())
            clipboard->clear();
    } else {
        _data.reset();
    }
}
