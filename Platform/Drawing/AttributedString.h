// Text with attributes: a string and, for every character, a map of attribute names to values
// (a QFont under FontAttributeName, a Color under ForegroundColorAttributeName, a ParagraphStyle
// under ParagraphStyleAttributeName, or anything else a QVariant holds). The attributes are
// kept as runs: maximal ranges of equal attribute maps, in order, covering the whole string.
//
// A plain value; change a copy to get a "mutable" string. Indexes and lengths count UTF-16 code
// units, as QString does. Ranges reaching outside the string are cut to it (one logged line).
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <vector>

extern const QString FontAttributeName;             // "NSFont"
extern const QString ForegroundColorAttributeName;  // "NSColor"
extern const QString ParagraphStyleAttributeName;   // "NSParagraphStyle"
// The further attributes text parts draw (see AttributedString+Drawing.h). Numbers are floats
// in points unless said otherwise; absent means none.
extern const QString KernAttributeName;                // "NSKern": space added after each character
extern const QString SuperscriptAttributeName;         // "NSSuperScript": above 0 raised, below 0 lowered
extern const QString UnderlineStyleAttributeName;      // "NSUnderline": int, 0 none, else a single line
extern const QString StrikethroughStyleAttributeName;  // "NSStrikethrough": int, 0 none, else a single line
extern const QString BaselineOffsetAttributeName;      // "NSBaselineOffset": raise above the baseline
extern const QString BackgroundColorAttributeName;     // "NSBackgroundColor": Color behind the characters
// A shadow under the characters is drawn when the run has a shadow colour; the offset's width
// runs right and its height up, as files store it; the blur radius is twice the Gaussian's sigma.
extern const QString ShadowOffsetAttributeName;        // "FYTextShadowOffset": Size
extern const QString ShadowBlurRadiusAttributeName;    // "FYTextShadowBlurRadius": float
extern const QString ShadowColorAttributeName;         // "FYTextShadowColor": Color

struct TextRange
{
    int location = 0;
    int length = 0;

    constexpr TextRange() = default;
    constexpr TextRange(int location_, int length_) : location(location_), length(length_) {}
    constexpr int end() const { return location + length; }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

class AttributedString
{
public:
    struct Run
    {
        TextRange range;
        QVariantMap attributes;
    };

    AttributedString() = default;
    // The whole string with one set of attributes.
    explicit AttributedString(const QString& string, const QVariantMap& attributes = {});

    const QString& string() const { return _string; }
    int length() const { return int(_string.size()); }
    bool isEmpty() const { return _string.isEmpty(); }

    // The attributes of the character at index and, when asked, the run they hold over. An
    // index outside the string answers no attributes and an empty range.
    QVariantMap attributesAtIndex(int index, TextRange* effectiveRange = nullptr) const;
    QVariant attributeAtIndex(const QString& name, int index, TextRange* effectiveRange = nullptr) const;
    // The runs, from the start to the end.
    std::vector<Run> runs() const;
    int runCount() const { return int(_runs.size()); }

    AttributedString attributedSubstringFromRange(TextRange range) const;

    // The drawn size in points: the widest line and the lines' heights added, one line per
    // paragraph (no wrapping), every run in its font (the user font at 12 points where none is
    // set). Needs the GUI application.
    Size size() const;

    // ---- Changing ----

    void appendAttributedString(const AttributedString& other);
    void appendString(const QString& string, const QVariantMap& attributes);
    // The new characters take the attributes of the first character they replace; inserted
    // ones (an empty range) those of the character before, or after at the start.
    void replaceCharactersInRange(TextRange range, const QString& string);
    void replaceCharactersInRange(TextRange range, const AttributedString& string);
    void deleteCharactersInRange(TextRange range);
    void setAttributes(const QVariantMap& attributes, TextRange range);
    void addAttribute(const QString& name, const QVariant& value, TextRange range);
    void addAttributes(const QVariantMap& attributes, TextRange range);
    void removeAttribute(const QString& name, TextRange range);

    // Same characters and the same attributes at every index.
    friend bool operator==(const AttributedString& a, const AttributedString& b);

private:
    struct StoredRun
    {
        int length;
        QVariantMap attributes;
    };
    TextRange clamped(TextRange range, const char* operation) const;
    // Splits the run holding index so that a run starts there; answers that run's position.
    size_t splitAt(int index);
    // Joins equal neighbours and drops empty runs.
    void normalize();
    template <class Change>
    void changeAttributes(TextRange range, const char* operation, Change change);

    QString _string;
    std::vector<StoredRun> _runs;
};

Q_DECLARE_METATYPE(AttributedString)
