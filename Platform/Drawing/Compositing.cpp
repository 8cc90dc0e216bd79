/*
 * Translates compositing operations into blend modes and blend modes into QPainter composition
 * modes, and computes plus-darker pixel by pixel because QPainter has no such mode. An operation
 * goes through blendModeForCompositingOperation() first and its result can be given to
 * setBlendMode(), whose answer tells whether the painter can really do it. For plus-darker that
 * answer is false, and compositePlusDarker() does the blend on two images instead.
 */
#include "Platform/Drawing/Compositing.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

BlendMode blendModeForCompositingOperation(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear: return BlendMode::Clear;
    case CompositingOperation::Copy: return BlendMode::Copy;
    case CompositingOperation::SourceOver: return BlendMode::Normal;
    case CompositingOperation::SourceIn: return BlendMode::SourceIn;
    case CompositingOperation::SourceOut: return BlendMode::SourceOut;
    case CompositingOperation::SourceAtop: return BlendMode::SourceAtop;
    case CompositingOperation::DestinationOver: return BlendMode::DestinationOver;
    case CompositingOperation::DestinationIn: return BlendMode::DestinationIn;
    case CompositingOperation::DestinationOut: return BlendMode::DestinationOut;
    case CompositingOperation::DestinationAtop: return BlendMode::DestinationAtop;
    case CompositingOperation::XOR: return BlendMode::XOR;
    case CompositingOperation::PlusDarker: return BlendMode::PlusDarker;
    // Highlight has no blend mode of its own here and is treated as ordinary source-over.
    case CompositingOperation::Highlight: return BlendMode::Normal;
    case CompositingOperation::PlusLighter: return BlendMode::PlusLighter;
    }
    return BlendMode::Normal;
}

bool setBlendMode(QPainter& painter, BlendMode mode)
{
    // This starting value is also the fallback for the modes that QPainter lacks.
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    bool supported = true;
    switch (mode) {
    case BlendMode::Normal: composition = QPainter::CompositionMode_SourceOver; break;
    case BlendMode::Multiply: composition = QPainter::CompositionMode_Multiply; break;
    case BlendMode::Screen: composition = QPainter::CompositionMode_Screen; break;
    case BlendMode::Overlay: composition = QPainter::CompositionMode_Overlay; break;
    case BlendMode::Darken: composition = QPainter::CompositionMode_Darken; break;
    case BlendMode::Lighten: composition = QPainter::CompositionMode_Lighten; break;
    case BlendMode::ColorDodge: composition = QPainter::CompositionMode_ColorDodge; break;
    case BlendMode::ColorBurn: composition = QPainter::CompositionMode_ColorBurn; break;
    case BlendMode::SoftLight: composition = QPainter::CompositionMode_SoftLight; break;
    case BlendMode::HardLight: composition = QPainter::CompositionMode_HardLight; break;
    case BlendMode::Difference: composition = QPainter::CompositionMode_Difference; break;
    case BlendMode::Exclusion: composition = QPainter::CompositionMode_Exclusion; break;
    case BlendMode::Clear: composition = QPainter::CompositionMode_Clear; break;
    case BlendMode::Copy: composition = QPainter::CompositionMode_Source; break;
    case BlendMode::SourceIn: composition = QPainter::CompositionMode_SourceIn; break;
    case BlendMode::SourceOut: composition = QPainter::CompositionMode_SourceOut; break;
    case BlendMode::SourceAtop: composition = QPainter::CompositionMode_SourceAtop; break;
    case BlendMode::DestinationOver: composition = QPainter::CompositionMode_DestinationOver; break;
    case BlendMode::DestinationIn: composition = QPainter::CompositionMode_DestinationIn; break;
    case BlendMode::DestinationOut: composition = QPainter::CompositionMode_DestinationOut; break;
    case BlendMode::DestinationAtop: composition = QPainter::CompositionMode_DestinationAtop; break;
    case BlendMode::XOR: composition = QPainter::CompositionMode_Xor; break;
    case BlendMode::PlusLighter: composition = QPainter::CompositionMode_Plus; break;
    // None of these has a QPainter counterpart, so composition stays at source-over and the caller
    // learns of it only from the false answer.
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
    case BlendMode::PlusDarker:
        supported = false;
        break;
    }
    // Set even for an unsupported mode, so that the painter does not keep whatever mode it had
    // before.
    painter.setCompositionMode(composition);
    return supported;
}

void compositePlusDarker(QImage& destination, const QImage& source)
{
    // The arithmetic below needs premultiplied channels, and the loops index both images by the
    // destination's size. On any mismatch the destination is left untouched and nothing is
    // reported.
    if (destination.format() != QImage::Format_ARGB32_Premultiplied
        || source.format() != QImage::Format_ARGB32_Premultiplied || destination.size() != source.size())
        return;
    for (int y = 0; y < destination.height(); ++y) {
        // scanLine() detaches the destination from other QImages sharing its pixels, so those
        // copies do not change; constScanLine() reads the source without copying it.
        auto* d = reinterpret_cast<QRgb*>(destination.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < destination.width(); ++x) {
            const int as = qAlpha(s[x]);
            // A transparent premultiplied source pixel has zero channels, and the formula would
            // give back the destination, so skipping it changes nothing.
            if (as == 0)
                continue;
            const int ad = qAlpha(d[x]);
            const int a = std::min(255, as + ad);
            // In premultiplied form, alpha minus channel is how dark a pixel is. The two
            // darknesses are added and taken from the new alpha: for opaque pixels with 200 and
            // 100, 255 - (55 + 155) = 45. With 100 and 100 the sum passes 255 and the channel
            // stops at 0. Since neither darkness is negative in valid input, no channel exceeds a,
            // and the result stays validly premultiplied.
            auto channel = [&](int cs, int cd) { return std::max(0, a - ((as - cs) + (ad - cd))); };
            d[x] = qRgba(channel(qRed(s[x]), qRed(d[x])), channel(qGreen(s[x]), qGreen(d[x])),
                         channel(qBlue(s[x]), qBlue(d[x])), a);
        }
    }
}
