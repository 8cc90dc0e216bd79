// Pasteboards: where copied elements, pictures and text wait to be pasted.
//
// The general pasteboard is the system clipboard (QClipboard). Named pasteboards live only in
// this process: "FYNDuplicatePasteboard" for Duplicate, and one of a unique name for each
// option-drag duplication, so duplicating never touches what the user put on the clipboard.
//
// Contents are a PasteboardData: the types declared in order, data set at once, and data
// promised by an owner that renders it only when somebody reads that type (another program
// asking the clipboard, or a paste here). The element archive also travels in memory, so a paste
// within this process reads it without any byte form; programs outside get its byte form.
//
// Types are MIME names. Main thread only.
#pragma once

#include "Platform/Coding/KeyedArchive.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PasteboardData;

// Renders promised data: it sets the type's data on the pasteboard data, or leaves it unset
// when it has none.
class PasteboardOwner
{
public:
    virtual ~PasteboardOwner() = default;
    virtual void pasteboardProvideDataForType(PasteboardData& data, const QString& type) = 0;
};

extern const QString PDFPboardType;        // "application/pdf"
extern const QString TIFFPboardType;       // "image/tiff"
extern const QString FilenamesPboardType;  // "text/uri-list": files
extern const QString StringPboardType;     // "text/plain"

class PasteboardData : public QMimeData
{
    Q_OBJECT

public:
    // The owner is asked for the declared types not set yet; ownerObject tells whether it is
    // still alive (no owner once it has gone).
    PasteboardData(const QStringList& types, PasteboardOwner* owner, QObject* ownerObject);
    ~PasteboardData() override;

    const QStringList& declaredTypes() const { return _declaredTypes; }
    PasteboardOwner* owner() const;
    QObject* ownerObject() const { return _ownerObject; }
    // The owner is never asked again.
    void releaseOwner();

    // Declared types first, in order, then any other type set.
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;
    // Whether the type's data is there now, without asking the owner.
    bool hasDataForType(const QString& mimeType) const;

    // The element archive in memory, with a maker of its byte form for readers outside this
    // process (run once, when first asked).
    void setElementArchive(const QString& type, const KeyedArchive& archive,
                           std::function<QByteArray(const KeyedArchive&)> byteForm);
    const KeyedArchive& elementArchive() const { return _elementArchive; }
    // Replaces the archive; a byte form made already is made again when next asked.
    void replaceElementArchive(const KeyedArchive& archive);

    // How often the owner was asked for data (tests count renders).
    int provideRequests() const { return _provideRequests; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QStringList _declaredTypes;
    PasteboardOwner* _owner = nullptr;
    QPointer<QObject> _ownerObject;
    // Types the owner was already asked for: a type it could not render is not asked again.
    mutable QStringList _asked;
    mutable int _provideRequests = 0;
    mutable bool _providing = false;
    QString _elementType;
    KeyedArchive _elementArchive;
    std::function<QByteArray(const KeyedArchive&)> _elementByteForm;
};

class Pasteboard
{
public:
    static const QString GeneralPasteboardName;    // "general": the system clipboard
    static const QString DuplicatePasteboardName;  // "FYNDuplicatePasteboard"

    // The system clipboard.
    static Pasteboard& generalPasteboard();
    // The process's pasteboard of that name, made on first use and kept for the process.
    static Pasteboard& pasteboardWithName(const QString& name);
    // A new pasteboard of a name no other has.
    static std::unique_ptr<Pasteboard> pasteboardWithUniqueName();

    explicit Pasteboard(const QString& name);
    ~Pasteboard();
    Pasteboard(const Pasteboard&) = delete;
    Pasteboard& operator=(const Pasteboard&) = delete;

    QString name() const { return _name; }
    bool isGeneral() const { return _general; }

    // New, empty contents declaring the types in order; the owner renders what is not set.
    // Answers the contents (owned by the pasteboard, or by the clipboard for the general one).
    PasteboardData* declareTypes(const QStringList& types, PasteboardOwner* owner, QObject* ownerObject);
    // The contents now; nil when empty.
    const QMimeData* mimeData() const;
    // The contents when this process wrote them; nil otherwise.
    PasteboardData* ownData() const;

    QStringList types() const;
    // The first of the types the contents offer; empty when none.
    QString availableTypeFromArray(const QStringList& types) const;
    QByteArray dataForType(const QString& type) const;
    // Sets data on contents written by this process; false otherwise.
    bool setData(const QByteArray& data, const QString& type);
    // Drops the contents.
    void clearContents();

private:
    QString _name;
    bool _general = false;
    std::unique_ptr<PasteboardData> _data;  // named pasteboards only
};
