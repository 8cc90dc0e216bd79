// Pieces of the document XML shared by its writer (DWXMLArchiver) and reader (DWXMLUnarchiver):
// the namespace URIs, the text forms of strings and key names, colour-profile checks and the
// printer that turns an element tree into the file's exact text.
#pragma once

#include <QByteArray>
#include <QString>

namespace tinyxml2 {
class XMLDocument;
}

// The maker's part of the three namespace URIs; readers never compare them.
extern const QString kDWXMLNamespaceHost;       // "http://frambly-nixel.org"
extern const QString kDWXMLCustomNamespaceURI;  // host + "/namespaces/fy"
extern const QString kDWXMLNamespaceURI;        // host + "/namespaces/dw"
extern const QString kDWXMLAttributeNamespaceURI;  // host + "/namespaces/dwa"
extern const QString kDWXMLCustomNamespacePrefix;  // "fy"

// Deepest element or text node (the root at 1) that the XML parser reads; the writer refuses
// deeper trees so that it never writes a file that cannot be opened again.
inline constexpr int kDWXMLMaxNodeDepth = 99;

// Colour profile files: "color-profile-%d" beside the document, at most this large.
extern const QString kDWXMLColorProfilePrefix;  // "color-profile"
inline constexpr qint64 kDWXMLMaxColorProfileSize = 4 * 1024 * 1024;

// The URL percent escaping of the format: the UTF-8 bytes of the text, with ASCII letters,
// digits and the URL punctuation ! # $ & ' ( ) * + , - . / : ; = ? @ _ ~ kept and every other
// byte written "%" and two upper-case hexadecimal digits.
QByteArray dwXMLPercentEscaped(const QString& text);
// Every "%" with two hexadecimal digits becomes that byte; the bytes are read as UTF-8. A "%"
// without two digits stays as it is. A null text is the empty string.
QString dwXMLPercentUnescaped(const char* text);

// Key names as element names: a key that is an XML name stays as it is; every other character
// (and the start of a literal "_xHHHH_") is written "_xHHHH_" with its UTF-16 code, so that
// any key reads back unchanged.
QByteArray dwXMLEscapedName(const QString& key);
QString dwXMLUnescapedName(const char* name);

// Whether data looks like an ICC profile (size field matching the data, the "acsp" signature);
// *why says what is wrong when not. *colorSpace gets the data colour space signature ("CMYK").
bool dwXMLIsSaneICCProfile(const QByteArray& data, QString* why = nullptr, QByteArray* colorSpace = nullptr);

// The profile of CMYK colours that carry none (Resources/ColorProfiles/GenericCMYK.icc, made by
// scripts/generate-color-profiles.py); empty, with one logged line, when it is missing.
const QByteArray& dwXMLGenericCMYKProfile();

// The file's text: the declaration line, then the tree with one element a line, four blanks of
// indentation a level, attributes in the order set (escaped with the five XML entities and
// character references for control bytes), " />" for elements without children and every CDATA
// section on a line of its own. Answers false (and leaves out empty) when the tree is deeper
// than kDWXMLMaxNodeDepth or has no root.
bool dwXMLPrintDocument(const tinyxml2::XMLDocument& document, QByteArray& out);

class Object;

// The uuid of an object whose class declares a "uuid" property (styles, comics): those objects
// are written in full once and referred to afterwards. Empty for every other object.
QString dwXMLUUIDOf(const Object& object);

// The element name of a key: the custom prefix, a colon and the escaped key; a key that begins
// with "dw:" keeps that prefix; without a custom prefix, the escaped key alone.
QByteArray dwXMLKeyElementName(const QByteArray& customPrefix, const QString& key);
// The key of a key element (the inverse of dwXMLKeyElementName).
QString dwXMLKeyOfElementName(const QByteArray& customPrefix, const char* name);
