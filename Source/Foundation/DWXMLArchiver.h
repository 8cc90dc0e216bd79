// Writes model objects as document XML ("index.xml" of a document or template package): every
// object one element named after its class, every key one element named after the key, every
// value one element of a small fixed vocabulary (strings, numbers, lists, maps, paths, fonts,
// colours, paragraph styles, tab stops, attributed text). Objects whose class declares a "uuid"
// property (styles, the comic) are written in full once and referred to by uuid after that.
//
// Values travel as in every Coder: QString and QUrl, numbers, QVariantList, QVariantMap,
// BezierPath, QFont, Color, TextTab, ParagraphStyle, AttributedString, Point/Size/Rect, and
// model objects. A value of any other type is left out with one logged line.
//
// Runs on one thread at a time per writer; the class-wide prefix is read when a write starts.
#pragma once

#include "Platform/Coding/Coder.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}

class DWXMLArchiver final : public Coder
{
public:
    DWXMLArchiver();
    ~DWXMLArchiver() override;

    // The prefix of object and key elements and its namespace URI, for the writes that follow;
    // empty strings clear them. Every caller sets "fy" and kDWXMLCustomNamespaceURI.
    static void setCustomNamespacePrefix(const QString& prefix, const QString& url);

    // Writes the root object to the file and its colour profile files beside it; false (with
    // a logged line) when anything could not be written.
    static bool archiveRootObject(const Object* root, const QString& path);
    // The file's text for the root object; empty (with a logged line) when it cannot be
    // written. The profiles of "color-profile-N" go to *colorProfiles (N = position + 1).
    static QByteArray archivedDataWithRootObject(const Object* root, QList<QByteArray>* colorProfiles = nullptr);

    // Starts a new document and writes the object (nil writes nothing) as its root element.
    void encodeRootObject(const Object* root);
    // Adds the root attributes and writes the file through a temporary file, so a failed save
    // keeps the old file; then writes each colour profile to "color-profile-N" in the same
    // folder. False when the text or any profile could not be written, or the tree is deeper
    // than a reader can read. The atomic flag is kept for callers; writes are always atomic.
    bool writeToFile(const QString& path, bool atomically = true);
    // The file's text (root attributes added); empty when there is no root or the tree is too
    // deep to be read back.
    QByteArray xmlData();
    // ICC profiles in the order of their numbers.
    const QList<QByteArray>& colorProfiles() const;

    // The root's build date, version, name and system version; tests fix them for golden texts.
    struct DocumentAttributes
    {
        QString buildDate;  // "Nov 17 2009"
        int systemVersion = 0;
        QString version;
        QString generator;
    };
    static void setDocumentAttributesForTesting(const std::optional<DocumentAttributes>& attributes);

    tinyxml2::XMLDocument* document() const;
    tinyxml2::XMLElement* element() const;

    // Appends the element of a value or model object to the current element (list items, map
    // values and the root use it).
    void encodeObject(const QVariant& value);

    bool isEncoding() const override { return true; }
    using Coder::encodeObject;
    void encodeObject(const std::shared_ptr<Object>& object, const QString& key) override;
    void encodeValue(const QVariant& value, const QString& key) override;
    void encodeBool(bool value, const QString& key) override;
    void encodeInt(int value, const QString& key) override;
    void encodeInt32(qint32 value, const QString& key) override;
    void encodeInt64(qint64 value, const QString& key) override;
    void encodeFloat(float value, const QString& key) override;
    void encodeDouble(double value, const QString& key) override;
    void encodePoint(Point value, const QString& key) override;
    void encodeSize(Size value, const QString& key) override;
    void encodeRect(const Rect& value, const QString& key) override;
    // Not part of the format: nothing is written.
    void encodeBytes(const QByteArray& bytes, const QString& key) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};
