// A tab stop of a paragraph: where the tab's text lines up and how.
#pragma once

#include <QMetaType>

enum class TextTabType { Left, Right, Center, Decimal };

class TextTab
{
public:
    constexpr TextTab() = default;
    constexpr TextTab(TextTabType type, float location) : _type(type), _location(location) {}

    constexpr TextTabType tabStopType() const { return _type; }
    // Distance from the line's leading edge, in points.
    constexpr float location() const { return _location; }

    friend constexpr bool operator==(const TextTab&, const TextTab&) = default;

private:
    TextTabType _type = TextTabType::Left;
    float _location = 0;
};

Q_DECLARE_METATYPE(TextTab)
