// One template or recent comic of the start window: the package's name without its extension,
// the thumbnail stored in the package ("QuickLook/Thumbnail.tiff") and its address. The thumbnail
// is decoded once, at its stored size, when the item is made; a package whose thumbnail does not
// read makes no item, so it is never listed. Main thread only.
#pragma once

#include "Kit/DWWorkingBrowserObject.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>

class ComicChooserItem : public DWWorkingBrowserObject
{
public:
    // Where the thumbnail lies inside a package.
    static const QString kThumbnailPath;   // "QuickLook/Thumbnail.tiff"

    // The item of the package at the file address; nullptr when its thumbnail cannot be read.
    static std::shared_ptr<ComicChooserItem> initWithURL(const QUrl& url);

    QUrl url() const { return _fileURL; }
    const QImage& thumbnail() const { return _thumbnail; }

    QImage imageRepresentation() const override { return _thumbnail; }
    QString imageTitle() const override { return _title; }
    // The thumbnail is already loaded: nothing to make.
    void generateImageRepresentationForView(QSize, const ImageDelivery&) override {}

private:
    ComicChooserItem(const QUrl& url, QString title, QImage thumbnail);

    QString _title;
    QImage _thumbnail;
    QUrl _fileURL;
};
