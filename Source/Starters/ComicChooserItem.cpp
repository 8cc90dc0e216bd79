/*
 * Turns a comic package's file address into a start-window item, or into nothing when the address
 * is not local or the stored thumbnail does not decode. The picture is brought to one of two
 * 32-bit formats before the private constructor takes it over by move, so painting needs no
 * conversion later.
 */
#include "Starters/ComicChooserItem.h"

#include <QFileInfo>
#include <QImageReader>

using namespace Qt::StringLiterals;

const QString ComicChooserItem::kThumbnailPath = u"QuickLook/Thumbnail.tiff"_s;

ComicChooserItem::ComicChooserItem(const QUrl& url, QString title, QImage thumbnail)
    : _title(std::move(title)), _thumbnail(std::move(thumbnail)), _fileURL(url)
{
}

std::shared_ptr<ComicChooserItem> ComicChooserItem::initWithURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return nullptr;
    const QString package = url.toLocalFile();
    QImageReader reader(package + u'/' + kThumbnailPath);
    // Read as stored: the grids fit it into their tiles when they draw.
    QImage thumbnail = reader.read();
    if (thumbnail.isNull())
        return nullptr;
    if (thumbnail.format() != QImage::Format_ARGB32_Premultiplied && thumbnail.format() != QImage::Format_RGB32)
        thumbnail.convertTo(thumbnail.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // "Comic.fyn/" and "Comic.fyn" name the same package.
    const QString name = QFileInfo(package.endsWith(u'/') ? package.chopped(1) : package).fileName();
    // Only the last extension goes: "My.Comic.fyn" becomes "My.Comic". A name whose single dot
    // comes first, such as ".fyn", is kept whole rather than emptied.
    const qsizetype dot = name.lastIndexOf(u'.');
    return std::shared_ptr<ComicChooserItem>(
        new ComicChooserItem(url, dot > 0 ? name.left(dot) : name, std::move(thumbnail)));
}
