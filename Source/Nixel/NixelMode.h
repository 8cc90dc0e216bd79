// The image-editing mode's start-up: what must be in place before any editing document, layer
// or package exists. The program's own filters are registered with the engine by name (so that
// the tools and packages naming them can make them), elements wanting an infinite input get
// the mirror-tiled picture, and the tools' settings panels are registered by tool name, and photos get the
// editor whose button opens them for editing.
//
// The editing document and the layers call it; only the first call does anything.
#pragma once

class NixelMode
{
public:
    static void startUp();
};
