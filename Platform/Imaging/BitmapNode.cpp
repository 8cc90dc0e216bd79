#include "Platform/Imaging/BitmapNode.h"

#include "Platform/Imaging/PixelConversion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

BitmapNode::BitmapNode(const QImage& image, int originX, int originY)
    : _image(image), _originX(originX), _originY(originY)
{
    setExtent(Rect(float(originX), float(originY), float(image.width()), float(image.height())));
}

void BitmapNode::renderInside(const PixelBuffer& out) const
{
    const QImage::Format format = _image.format();
    const int topRow = _image.height() - 1;
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        const int line = topRow - (y - _originY);
        readPixels(format, _image.constScanLine(line), out.rect.x - _originX, out.rect.w, out.row(y));
    }
}

namespace {

constexpr int kReductionBlock = 64;  // reduced pixels a side

int floorDivide(int64_t a, int b)
{
    return int(a >= 0 ? a / b : -((-a + b - 1) / b));
}

}

// The picture averaged down by a pair of factors over the grid of reduced pixels that covers
// it, in blocks filled by the first tile that needs them.
struct BitmapNode::Reduction
{
    struct Block
    {
        std::once_flag filled;
        std::vector<float> pixels;  // rows bottom to top over the block's rectangle
    };
    int factorX = 1, factorY = 1;
    PixelRect grid;
    int columns = 0, rows = 0;
    std::unique_ptr<Block[]> blocks;

    PixelRect blockRect(int column, int row) const
    {
        return PixelRect(grid.x + column * kReductionBlock, grid.y + row * kReductionBlock, kReductionBlock, kReductionBlock)
            .intersected(grid);
    }
};

std::shared_ptr<BitmapNode::Reduction> BitmapNode::_reduction(int factorX, int factorY) const
{
    std::lock_guard<std::mutex> lock(_reductionMutex);
    if (_lastReduction && _lastReduction->factorX == factorX && _lastReduction->factorY == factorY)
        return _lastReduction;
    auto reduction = std::make_shared<Reduction>();
    reduction->factorX = factorX;
    reduction->factorY = factorY;
    const PixelRect& picture = pixelExtent();
    const int x0 = floorDivide(picture.x, factorX), y0 = floorDivide(picture.y, factorY);
    const int x1 = -floorDivide(-int64_t(picture.maxX()), factorX), y1 = -floorDivide(-int64_t(picture.maxY()), factorY);
    reduction->grid = PixelRect(x0, y0, x1 - x0, y1 - y0);
    reduction->columns = (reduction->grid.w + kReductionBlock - 1) / kReductionBlock;
    reduction->rows = (reduction->grid.h + kReductionBlock - 1) / kReductionBlock;
    reduction->blocks = std::make_unique<Reduction::Block[]>(std::size_t(reduction->columns) * std::size_t(reduction->rows));
    _lastReduction = reduction;
    return reduction;
}

void BitmapNode::renderReduced(const PixelBuffer& out, int factorX, int factorY) const
{
    if (factorX == 1 && factorY == 1) {
        render(out);
        return;
    }
    if (_image.format() != QImage::Format_ARGB32_Premultiplied || out.rect.isEmpty()
        || int64_t(factorX) * factorY > (int64_t(1) << 23)) {
        ImageNode::renderReduced(out, factorX, factorY);  // sums of more bytes would overflow
        return;
    }
    const std::shared_ptr<Reduction> reduction = _reduction(factorX, factorY);
    const PixelRect inside = out.rect.intersected(reduction->grid);
    if (inside.isEmpty()) {
        out.clear();
        return;
    }
    out.clearOutside(inside);
    const int firstColumn = (inside.x - reduction->grid.x) / kReductionBlock;
    const int lastColumn = (inside.maxX() - 1 - reduction->grid.x) / kReductionBlock;
    const int firstRow = (inside.y - reduction->grid.y) / kReductionBlock;
    const int lastRow = (inside.maxY() - 1 - reduction->grid.y) / kReductionBlock;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column) {
            Reduction::Block& block = reduction->blocks[std::size_t(row) * std::size_t(reduction->columns) + std::size_t(column)];
            const PixelRect rect = reduction->blockRect(column, row);
            std::call_once(block.filled, [&] {
                block.pixels.resize(std::size_t(rect.area()) * 4);
                _reduceInto(PixelBuffer{rect, block.pixels.data(), std::ptrdiff_t(rect.w) * 4}, factorX, factorY);
            });
            out.copyFrom(PixelBuffer{rect, block.pixels.data(), std::ptrdiff_t(rect.w) * 4});
        }
}

void BitmapNode::_reduceInto(const PixelBuffer& out, int factorX, int factorY) const
{
    // The picture's pixels in image space, and the span of them that out covers.
    const PixelRect& picture = pixelExtent();
    const int64_t left = int64_t(out.rect.x) * factorX, bottom = int64_t(out.rect.y) * factorY;
    const int x0 = int(std::max<int64_t>(left, picture.x));
    const int x1 = int(std::min<int64_t>(left + int64_t(out.rect.w) * factorX, picture.maxX()));
    const int topRow = _image.height() - 1;
    const float scale = 1.0f / (255.0f * float(factorX) * float(factorY));
    const int columns = std::max(0, x1 - x0);
    // The bytes of each column summed over an output row's lines first (stored order: blue,
    // green, red, alpha), then the columns of each output pixel.
    std::vector<uint32_t> columnSums(std::size_t(columns) * 4);
    for (int j = 0; j < out.rect.h; ++j) {
        float* o = out.row(out.rect.y + j);
        std::fill(o, o + std::ptrdiff_t(out.rect.w) * 4, 0.0f);
        const int64_t rowsFrom = bottom + int64_t(j) * factorY;
        const int y0 = int(std::max<int64_t>(rowsFrom, picture.y));
        const int y1 = int(std::min<int64_t>(rowsFrom + factorY, picture.maxY()));
        if (columns == 0 || y0 >= y1)
            continue;
        std::fill(columnSums.begin(), columnSums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const uchar* line = _image.constScanLine(topRow - (y - _originY)) + std::ptrdiff_t(x0 - _originX) * 4;
            uint32_t* sum = columnSums.data();
            int i = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (; i + 4 <= columns; i += 4) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4 * i));
                const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
                const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                          _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
                for (int n = 0; n < 4; ++n) {
                    auto* at = reinterpret_cast<__m128i*>(sum + 4 * (i + n));
                    _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), words[n]));
                }
            }
#endif
            for (int k = 4 * i; k < 4 * columns; ++k)
                sum[k] += line[k];
        }
        // Output pixel c covers the columns [left + c fx, left + (c + 1) fx) that lie in the picture.
        const uint32_t* sum = columnSums.data();
        int64_t column = (int64_t(x0) - left) / factorX;
        int64_t columnEnd = left + (column + 1) * factorX;
        for (int x = x0; x < x1; ++column, columnEnd += factorX) {
            const int end = int(std::min<int64_t>(x1, columnEnd));
            uint32_t b = 0, g = 0, r = 0, a = 0;
            for (; x < end; ++x, sum += 4) {
                b += sum[0];
                g += sum[1];
                r += sum[2];
                a += sum[3];
            }
            float* p = o + column * 4;
            p[0] = float(r) * scale;
            p[1] = float(g) * scale;
            p[2] = float(b) * scale;
            p[3] = float(a) * scale;
        }
    }
}
