// Reads model objects back from document XML (see DWXMLArchiver). The reader is tolerant:
// unknown element and class names, missing keys and missing attributes read as nothing, 0, NO,
// zero geometry or the empty string. What the user should hear of becomes a warning record
// {"type", "description"} (localized texts): a missing font, a missing colour profile, a colour
// that cannot be decoded, and a file that cannot be read or parsed (which gives no object at
// all, never half a document).
//
// Objects are made only through ClassRegistry, so a file can make nothing but registered
// classes. Files the objects name (the pictures of DWImage) are read only from inside the
// folder of the file read and the folders added with admitFilesInFolder; any other is refused
// with a logged line and a warning, and the object goes without it. One reader per file, used on
// one thread.
#pragma once

#include "Platform/Coding/Coder.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class DWXMLUnarchiver final : public Coder
{
public:
    // Parses the file and loads the colour profile files beside it ("color-profile*": regular
    // files of at most 4 MiB with an ICC header; others are skipped with a logged line).
    explicit DWXMLUnarchiver(const QString& path);
    // Parses the text; colorProfiles maps profile file names ("color-profile-1") to ICC data.
    explicit DWXMLUnarchiver(const QByteArray& data, const QHash<QString, QByteArray>& colorProfiles = {});
    ~DWXMLUnarchiver() override;

    // The prefix of object and key elements for the reads that follow ("fy"); the URL is kept
    // for symmetry with the writer and never compared.
    static void setCustomNamespacePrefix(const QString& prefix, const QString& url);

    // The root object of the file, nil when there is none; the warnings of the read are
    // appended to *warnings when given.
    // fileFolders: more folders, besides the file's own, whose files the objects may name.
    static std::shared_ptr<Object> unarchiveObjectWithFile(const QString& path, QVariantList* warnings,
                                                           const QStringList& fileFolders = {});
    static std::shared_ptr<Object> unarchiveObjectWithData(const QByteArray& data, QVariantList* warnings,
                                                           const QHash<QString, QByteArray>& colorProfiles = {});

    // The root element as an object; nil when it is a value, unknown, or the file did not parse.
    std::shared_ptr<Object> decodeRootObject();
    // The root element as any value (an object inside a QVariant, a list, ...).
    QVariant decodeRootValue();

    // The registered class's version (its Q_CLASSINFO("version")), 0 when it declares none or
    // is unknown; files store no versions.
    int versionForClassName(const QString& className) const;

    // The warning records collected so far.
    QVariantList warnings() const;
    // A warning record: the localized type, and the localized description with %1 the argument.
    static QVariantMap warningRecord(const QString& typeKey, const QString& descriptionKey, const QString& argument);

    // Lets the objects read files inside the folder (links inside it must lead inside it too).
    void admitFilesInFolder(const QString& folder);
    bool admitsReferencedFile(const QUrl& url) override;

    tinyxml2::XMLDocument* document() const;
    const tinyxml2::XMLElement* element() const;

    bool isEncoding() const override { return false; }
    bool containsValueForKey(const QString& key) const override;
    std::shared_ptr<Object> decodeObjectForKey(const QString& key) override;
    QVariant decodeValueForKey(const QString& key) override;
    bool decodeBoolForKey(const QString& key) override;
    int decodeIntForKey(const QString& key) override;
    qint32 decodeInt32ForKey(const QString& key) override;
    qint64 decodeInt64ForKey(const QString& key) override;
    float decodeFloatForKey(const QString& key) override;
    double decodeDoubleForKey(const QString& key) override;
    Point decodePointForKey(const QString& key) override;
    Size decodeSizeForKey(const QString& key) override;
    Rect decodeRectForKey(const QString& key) override;
    // Not part of the format: always empty.
    QByteArray decodeBytesForKey(const QString& key) override;

private:
    struct State;
    class Reader;
    std::unique_ptr<State> _state;
};
