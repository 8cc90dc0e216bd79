/*
 * Turns the attribute maps of an AttributedString into Qt text formats and paints a finished
 * layout with its shadows. The typed readers at the top pass over values of the wrong kind, and
 * the format and shadow code builds on them. Formats are made before layout, as kerning and fonts
 * change the advances; drawTextLayout runs afterwards and reads the runs again, so it needs the
 * same string the layout was made from. Each distinct shadow is drawn to an off-screen image,
 * blurred and placed before the text goes on top.
 */
#include "Platform/Drawing/AttributedString+Drawing.h"

#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/SeparableGaussian.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Narrower than what QVariant could convert: strings and unsigned integers, for example, are not
// taken as numbers, so such an attribute counts as absent.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// Infinities and NaN count as absent too, which keeps them out of the spacing, offset and blur
// arithmetic below.
std::optional<double> numberOf(const QVariantMap& attributes, const QString& name)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd() || !isNumber(*it) || !std::isfinite(it->toDouble()))
        return std::nullopt;
    return it->toDouble();
}

std::optional<Color> colorOf(const QVariantMap& attributes, const QString& name)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd() || it->metaType() != QMetaType::fromType<Color>())
        return std::nullopt;
    return it->value<Color>();
}

// Compared as a whole by the defaulted operator, so runs whose offset, radius and colour all agree
// share one drawing pass.
struct Shadow
{
    Size offset;
    float blurRadius = 0;
    QColor color;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// The colour decides whether there is a shadow at all; an offset or radius without one has no
// effect. A missing offset leaves Size's default, and a negative radius becomes 0.
std::optional<Shadow> shadowOf(const QVariantMap& attributes)
{
    const std::optional<Color> color = colorOf(attributes, ShadowColorAttributeName);
    if (!color)
        return std::nullopt;
    Shadow shadow;
    shadow.color = color->toQColor();
    const QVariant offset = attributes.value(ShadowOffsetAttributeName);
    if (offset.metaType() == QMetaType::fromType<Size>())
        shadow.offset = offset.value<Size>();
    shadow.blurRadius = float(std::max(0.0, numberOf(attributes, ShadowBlurRadiusAttributeName).value_or(0)));
    return shadow;
}

// Blurs premultiplied ARGB pixels in place with a Gaussian of that sigma (in pixels).
void blur(QImage& image, float sigma)
{
    // So narrow a Gaussian would hardly change a pixel, so the image stays sharp.
    if (sigma < 0.1f)
        return;
    // Three sigmas hold nearly all the weight of a Gaussian; sigma 2 reaches 6 pixels.
    const int reach = int(std::ceil(3 * sigma));
    const int width = image.width();
    const int height = image.height();
    const int paddedWidth = width + 2 * reach;
    // The image is copied into a buffer with a zeroed, hence transparent, border of reach pixels
    // on each side. The kernel can then read past the image's edge without leaving the buffer.
    // Each pixel takes four floats.
    std::vector<float> source(size_t(paddedWidth) * size_t(height + 2 * reach) * 4, 0.0f);
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        float* out = source.data() + (size_t(y + reach) * size_t(paddedWidth) + size_t(reach)) * 4;
        for (int x = 0; x < width; ++x) {
            out[4 * x + 0] = float(qRed(row[x]));
            out[4 * x + 1] = float(qGreen(row[x]));
            out[4 * x + 2] = float(qBlue(row[x]));
            out[4 * x + 3] = float(qAlpha(row[x]));
        }
    }
    std::vector<float> result(size_t(width) * size_t(height) * 4);
    separableGaussian(source.data(), std::ptrdiff_t(paddedWidth) * 4, result.data(), std::ptrdiff_t(width) * 4, width,
                      height, 4, gaussianHalfKernel(sigma, reach));
    auto channel = [](float v) { return int(std::clamp(std::lround(v), 0L, 255L)); };
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* in = result.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            // In premultiplied pixels no colour channel may exceed alpha. The channels are rounded
            // separately, so each is capped at alpha to keep that true.
            const int a = channel(in[4 * x + 3]);
            row[x] = qRgba(std::min(channel(in[4 * x]), a), std::min(channel(in[4 * x + 1]), a),
                           std::min(channel(in[4 * x + 2]), a), a);
        }
    }
}

// Draws the runs of one shadow: the layout drawn through selections that colour those runs in
// the shadow colour and hide every other run, blurred off-screen at the painter's scale.
void drawShadow(QPainter& painter, const QTextLayout& layout, const AttributedString& string, const QPointF& position,
                const Shadow& shadow)
{
    // The other runs are made transparent rather than left out, so every glyph keeps the place it
    // has in the layout.
    QList<QTextLayout::FormatRange> selections;
    for (const AttributedString::Run& run : string.runs()) {
        QTextLayout::FormatRange range;
        range.start = run.range.location;
        range.length = run.range.length;
        const std::optional<Shadow> own = shadowOf(run.attributes);
        range.format.setForeground(own && *own == shadow ? QBrush(shadow.color) : QBrush(Qt::transparent));
        range.format.setBackground(QBrush(Qt::transparent));
        selections.append(range);
    }
    const QTransform device = painter.deviceTransform();
    // The square root of the determinant is the mean scale of both axes: a zoom of 2 has
    // determinant 4 and gives 2. The lower bound keeps a degenerate transform from giving a scale
    // of 0.
    const double scale = std::max(1e-3, std::sqrt(std::fabs(device.determinant())));
    // The blur below uses half the radius as sigma and reaches three sigmas, which is 1.5 times
    // the radius. A radius of 4 reaches 6 points and gets a margin of 8, so the blur is not cut
    // off at the image's edge.
    const double margin = std::ceil(shadow.blurRadius * 1.5) + 2;
    const QRectF bounds = layout.boundingRect().translated(position).adjusted(-margin, -margin, margin, margin);
    const QSize pixels(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
    // An empty image or one above 64 Mi pixels, 256 MiB at four bytes each, is not drawn. The
    // shadow is then missing, but the text still appears. The product is taken in 64 bits because
    // it can exceed an int.
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > 64LL * 1024 * 1024)
        return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before blur rewrites the pixels of the image it paints
        // on.
        QPainter offscreen(&image);
        offscreen.setRenderHints(painter.renderHints());
        offscreen.scale(scale, scale);
        offscreen.translate(-bounds.topLeft());
        layout.draw(&offscreen, position, selections);
    }
    // The radius is in layout units while blur counts image pixels, so sigma is scaled: radius 4
    // at scale 2 gives sigma 4.
    blur(image, float(shadow.blurRadius / 2 * scale));
    // Files give the offset's height upward; the painter's y runs down.
    painter.drawImage(bounds.translated(shadow.offset.width, -shadow.offset.height), image);
}

} // namespace

// Sets just the properties whose attributes are present and usable, so the layout's own font and
// colour show through for the rest. layoutFont is used to measure the baseline offset of a run
// without a font and is not written into the format.
QTextCharFormat charFormatForAttributes(const QVariantMap& attributes, const QFont& layoutFont)
{
    QTextCharFormat format;
    const QVariant fontValue = attributes.value(FontAttributeName);
    const bool hasFont = fontValue.metaType() == QMetaType::fromType<QFont>();
    if (hasFont)
        format.setFont(fontValue.value<QFont>(), QTextCharFormat::FontPropertiesAll);
    if (const std::optional<Color> color = colorOf(attributes, ForegroundColorAttributeName))
        format.setForeground(QBrush(color->toQColor()));
    if (const std::optional<Color> color = colorOf(attributes, BackgroundColorAttributeName))
        format.setBackground(QBrush(color->toQColor()));
    // Only the sign of the level counts: 2 raises the text no further than 1.
    if (const std::optional<double> level = numberOf(attributes, SuperscriptAttributeName); level && *level != 0)
        format.setVerticalAlignment(*level > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    if (numberOf(attributes, UnderlineStyleAttributeName).value_or(0) != 0)
        format.setFontUnderline(true);
    if (numberOf(attributes, StrikethroughStyleAttributeName).value_or(0) != 0)
        format.setFontStrikeOut(true);
    if (const std::optional<double> offset = numberOf(attributes, BaselineOffsetAttributeName); offset && *offset != 0) {
        // Qt raises a run by a percentage of its font's height (ascent and descent).
        const double height = pointFontMetrics(hasFont ? fontValue.value<QFont>() : layoutFont).height();
        // An offset of 3 in a font 15 high becomes 20 percent. A height of 0 would divide by zero,
        // so the offset is then dropped.
        if (height > 0)
            format.setBaselineOffset(*offset / height * 100.0);
    }
    return format;
}

QList<QTextLayout::FormatRange> formatRangesForAttributedString(const AttributedString& string, const QFont& layoutFont)
{
    QList<QTextLayout::FormatRange> ranges;
    const QString& characters = string.string();
    for (const AttributedString::Run& run : string.runs()) {
        const QTextCharFormat format = charFormatForAttributes(run.attributes, layoutFont);
        const double kern = numberOf(run.attributes, KernAttributeName).value_or(0);
        // Runs without kerning stay one range, which spares measuring each character.
        if (kern == 0) {
            ranges.append({run.range.location, run.range.length, format});
            continue;
        }
        const QVariant fontValue = run.attributes.value(FontAttributeName);
        const QFontMetricsF metrics =
            pointFontMetrics(fontValue.metaType() == QMetaType::fromType<QFont>() ? fontValue.value<QFont>() : layoutFont);
        for (int i = run.range.location; i < run.range.end();) {
            // A surrogate pair is one character and must not be split between two ranges; an
            // unpaired half at the end of the run is taken alone.
            const int length = characters[i].isHighSurrogate() && i + 1 < run.range.end() ? 2 : 1;
            QTextCharFormat spaced = format;
            const double advance = metrics.horizontalAdvance(characters.mid(i, length));
            // The percentage is relative to the character's own advance: 8 wide with a kern of 2
            // gives 125. A kern of -10 would give a negative percentage and is clamped to 0. A
            // character without an advance, such as a combining mark, has nothing to scale and
            // keeps the plain format.
            if (advance > 0) {
                spaced.setFontLetterSpacingType(QFont::PercentageSpacing);
                spaced.setFontLetterSpacing(std::clamp(100.0 * (advance + kern) / advance, 0.0, 10000.0));
            }
            ranges.append({i, length, spaced});
            i += length;
        }
    }
    return ranges;
}

void drawTextLayout(QPainter& painter, const QTextLayout& layout, const AttributedString& string, const QPointF& position)
{
    // Equal shadows are gathered once, in the order their first runs appear, so runs sharing a
    // shadow are blurred together in one image.
    std::vector<Shadow> shadows;
    for (const AttributedString::Run& run : string.runs()) {
        if (const std::optional<Shadow> shadow = shadowOf(run.attributes)) {
            if (std::find(shadows.begin(), shadows.end(), *shadow) == shadows.end())
                shadows.push_back(*shadow);
        }
    }
    for (const Shadow& shadow : shadows)
        drawShadow(painter, layout, string, position, shadow);
    // Drawn after every shadow, so the shadow of a later run cannot cover the text of an earlier
    // one.
    layout.draw(&painter, position);
}
