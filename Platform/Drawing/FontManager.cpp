/*
 * Keeps one pending font change and applies it to the fonts callers hand in. modifyFont and the
 * two panel setters record the change before they call the target, because convertFont reads that
 * record when the target converts its fonts. The record stays after the target returns, so
 * convertFont repeats the same change until another replaces it. A panel choice also becomes the
 * selected font, so the next choice is compared with it.
 */
#include "Platform/Drawing/FontManager.h"

#include <QFontDialog>

#include <algorithm>
#include <cmath>

namespace {

// Sizes this close count as equal, so float rounding neither makes a step land on the size it
// started from nor reports a size change.
constexpr float kSizeEpsilon = 0.01f;
constexpr float kSmallestSize = 1.0f;

float pointSizeOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? float(font.pointSizeF()) : float(font.pixelSize());
}

bool sameFace(const QFont& a, const QFont& b)
{
    return a.styleName() == b.styleName() && a.weight() == b.weight() && a.italic() == b.italic();
}

QFont::Weight steppedWeight(QFont::Weight weight, bool heavier)
{
    static const QFont::Weight weights[] = {QFont::Thin,     QFont::ExtraLight, QFont::Light,
                                            QFont::Normal,   QFont::Medium,     QFont::DemiBold,
                                            QFont::Bold,     QFont::ExtraBold,  QFont::Black};
    const auto* end = std::end(weights);
    if (heavier) {
        // The first listed weight strictly above, so a weight between two entries moves up to the
        // next one: 450 becomes 500, and Black stays as it is.
        const auto* next = std::upper_bound(std::begin(weights), end, weight);
        return next == end ? weight : *next;
    }
    // The entry before the first weight not below this one is strictly lighter: 450 becomes 400,
    // and Thin has nothing before it.
    const auto* at = std::lower_bound(std::begin(weights), end, weight);
    return at == std::begin(weights) ? weight : *(at - 1);
}

}

FontManager& FontManager::sharedFontManager()
{
    static FontManager* manager = new FontManager;
    return *manager;
}

const std::vector<float>& FontManager::standardSizes()
{
    static const std::vector<float> sizes{9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96, 144, 288};
    return sizes;
}

// 12 gives 13 and 100 gives 144; from 288 up there is no larger standard size and the size comes
// back unchanged.
float FontManager::sizeAbove(float size)
{
    for (float standard : standardSizes())
        if (standard > size + kSizeEpsilon)
            return standard;
    return size;
}

float FontManager::sizeBelow(float size)
{
    const auto& sizes = standardSizes();
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it)
        if (*it < size - kSizeEpsilon)
            return *it;
    // Below the smallest standard size: one point at a time, never below one point.
    return std::max(kSmallestSize, size - 1.0f);
}

void FontManager::modifyFont(int tag, const ChangeFont& target)
{
    switch (tag) {
    case SizeUpFontAction:
    case SizeDownFontAction:
    case HeavierFontAction:
    case LighterFontAction: break;
    default: return;
    }
    _action = tag;
    if (target)
        target();
}

void FontManager::setPanelFont(const QFont& font, const ChangeFont& target)
{
    int changes = 0;
    if (font.family() != _selectedFont.family())
        changes |= FamilyChanged;
    if (!sameFace(font, _selectedFont))
        changes |= FaceChanged;
    if (std::abs(pointSizeOf(font) - pointSizeOf(_selectedFont)) > kSizeEpsilon)
        changes |= SizeChanged;
    if (!changes)
        return;
    _action = ViaPanelFontAction;
    _panelChanges = changes;
    _panelFont = font;
    _selectedFont = font;
    if (target)
        target();
}

void FontManager::setPanelFontReplacing(const QFont& font, const ChangeFont& target)
{
    _action = ViaPanelFontAction;
    _panelChanges = WholeFontChanged;
    _panelFont = font;
    _selectedFont = font;
    if (target)
        target();
}

QFont FontManager::convertFont(const QFont& font) const
{
    QFont result = font;
    switch (_action) {
    case ViaPanelFontAction:
        if (_panelChanges & WholeFontChanged)
            return _panelFont;
        if (_panelChanges & FamilyChanged)
            result.setFamily(_panelFont.family());
        if (_panelChanges & FaceChanged) {
            // The same three properties sameFace compares, so whatever raised FaceChanged is
            // carried over.
            result.setStyleName(_panelFont.styleName());
            result.setWeight(_panelFont.weight());
            result.setItalic(_panelFont.italic());
        }
        if (_panelChanges & SizeChanged)
            result.setPointSizeF(pointSizeOf(_panelFont));
        break;
    case SizeUpFontAction: result.setPointSizeF(sizeAbove(pointSizeOf(font))); break;
    case SizeDownFontAction: result.setPointSizeF(sizeBelow(pointSizeOf(font))); break;
    case HeavierFontAction: result.setWeight(steppedWeight(font.weight(), true)); break;
    case LighterFontAction: result.setWeight(steppedWeight(font.weight(), false)); break;
    default: break;
    }
    return result;
}

QFontDialog* FontManager::orderFrontFontPanel(QWidget* window, const QFont& font, ChangeFont target)
{
    _selectedFont = font;
    _panelTarget = std::move(target);
    // The QPointer turns null when the dialog is destroyed, for example with its parent window,
    // and a new one is then made.
    if (!_panel) {
        _panel = new QFontDialog(window);
        _panel->setOption(QFontDialog::NoButtons);
        // The handler reads _panelTarget when it runs, so this single connection serves whichever
        // target was passed last.
        connect(_panel, &QFontDialog::currentFontChanged, this,
                [this](const QFont& chosen) { setPanelFont(chosen, _panelTarget); });
    }
    {
        // Setting the font would emit currentFontChanged and convert the target's fonts merely
        // because the dialog opened.
        const QSignalBlocker quiet(_panel);
        _panel->setCurrentFont(font);
    }
    _panel->show();
    _panel->raise();
    return _panel;
}
