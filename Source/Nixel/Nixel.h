// What the image-editing document tells whoever opened it when its run ends (the comic's
// picture editor): Done or Cancel, while the editing window is still open, so the receiver can
// still read the result and then close the document.
#pragma once

class IFDocument;

class Nixel
{
public:
    virtual ~Nixel() = default;
    virtual void nixelDone(IFDocument* document) = 0;
    virtual void nixelCancelled(IFDocument* document) = 0;
};
