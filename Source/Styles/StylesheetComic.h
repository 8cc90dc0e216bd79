// What a stylesheet needs of the comic that owns it: where to record the inverse of adding or
// removing a style, and the callbacks that let the comic start or stop watching a style.
// The comic implements it; the stylesheet holds it as a plain back pointer that the comic
// clears before it goes.
#pragma once

#include <memory>

class StyleDef;
class UndoManager;

class StylesheetComic
{
public:
    virtual ~StylesheetComic() = default;

    // The undo manager to register target's inverse changes with; null when the comic records
    // no undo (it has no document, or it is a preview comic), and then nothing is registered.
    virtual UndoManager* prepareUndoWithInvocationTarget(const void* target) = 0;

    // A style joined / left the stylesheet.
    virtual void stylesheetDidAddStyle(const std::shared_ptr<StyleDef>& style) = 0;
    virtual void stylesheetDidRemoveStyle(const std::shared_ptr<StyleDef>& style) = 0;
};
