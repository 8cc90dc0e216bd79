// Compositing operations (the values stored with drawing calls) and the blend modes they map
// to, applied to a QPainter.
#pragma once

class QPainter;
class QImage;
class QRectF;

enum class CompositingOperation : int {
    Clear = 0,
    Copy = 1,
    SourceOver = 2,
    SourceIn = 3,
    SourceOut = 4,
    SourceAtop = 5,
    DestinationOver = 6,
    DestinationIn = 7,
    DestinationOut = 8,
    DestinationAtop = 9,
    XOR = 10,
    PlusDarker = 11,
    Highlight = 12,
    PlusLighter = 13,
};

enum class BlendMode : int {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
    Clear = 16,
    Copy = 17,
    SourceIn = 18,
    SourceOut = 19,
    SourceAtop = 20,
    DestinationOver = 21,
    DestinationIn = 22,
    DestinationOut = 23,
    DestinationAtop = 24,
    XOR = 25,
    PlusDarker = 26,
    PlusLighter = 27,
};

// The blend mode a compositing operation draws with; highlight and unknown values draw normally.
BlendMode blendModeForCompositingOperation(CompositingOperation operation);

// Sets the painter's composition mode for the blend mode. Answers false for the modes QPainter
// has no composition mode for (hue, saturation, colour, luminosity, plus darker); the painter
// is then left drawing normally and the caller composites those itself (see below) or accepts
// normal drawing.
bool setBlendMode(QPainter& painter, BlendMode mode);

// Plus darker of a premultiplied source layer onto a premultiplied destination of the same size:
// alpha = min(1, as + ad), colour = max(0, alpha - ((as - cs) + (ad - cd))). Both images must be
// Format_ARGB32_Premultiplied; a transparent source pixel leaves the destination unchanged.
void compositePlusDarker(QImage& destination, const QImage& source);
