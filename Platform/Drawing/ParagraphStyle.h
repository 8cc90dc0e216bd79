// How the lines of a paragraph are placed: alignment, head indent and tab stops. A plain value;
// change a copy to get a "mutable" style.
#pragma once

#include "Platform/Drawing/TextTab.h"

#include <QMetaType>
#include <Qt>

#include <vector>

enum class TextAlignment { Left, Right, Center, Justified, Natural };

class ParagraphStyle
{
public:
    // The default style: natural alignment, no indent, the default tab stops.
    ParagraphStyle();

    static const ParagraphStyle& defaultParagraphStyle();
    // Twelve left stops every 28 points (28, 56, ... 336).
    static const std::vector<TextTab>& defaultTabStops();

    TextAlignment alignment() const { return _alignment; }
    void setAlignment(TextAlignment alignment) { _alignment = alignment; }
    // Indent of every line but the first, in points.
    float headIndent() const { return _headIndent; }
    void setHeadIndent(float indent) { _headIndent = indent; }
    // In order of location.
    const std::vector<TextTab>& tabStops() const { return _tabStops; }
    void setTabStops(std::vector<TextTab> tabStops);
    void addTabStop(const TextTab& tab);

    // The horizontal alignment for Qt's text layout (natural text runs left to right here).
    Qt::Alignment qtAlignment() const;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;

private:
    TextAlignment _alignment = TextAlignment::Natural;
    float _headIndent = 0;
    std::vector<TextTab> _tabStops;
};

Q_DECLARE_METATYPE(ParagraphStyle)
