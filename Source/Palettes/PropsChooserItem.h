// One picture of the bundle's "props" folder in the style browser's props view: its path, its
// place in the folder listing and a thumbnail of at most 64 points on the long side, made when
// first asked for. A file that is no readable picture (or has no area) has no thumbnail.
#pragma once

#include "Kit/DWWorkingBrowserObject.h"

#include <QImage>
#include <QString>

#include <memory>

class PropsChooserItem : public DWWorkingBrowserObject
{
public:
    static constexpr int kThumbnailSide = 64;

    PropsChooserItem(const QString& path, unsigned index);

    const QString& path() const { return _path; }
    unsigned index() const { return _index; }
    bool isSelectable() const { return true; }

    // The thumbnail once made (a null image before, and for a file that is no picture).
    QImage imageRepresentation() const override { return *_thumbnail; }
    QString imageTitle() const override;
    void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) override;

    // The picture at the path fitted into 64 x 64 points, keeping its proportions; a null image
    // when it cannot be read or has no width or height. Safe on any thread.
    static QImage makeThumbnail(const QString& path);

private:
    QString _path;
    // Shared with a delivery still on its way, which may come after the item has gone.
    std::shared_ptr<QImage> _thumbnail = std::make_shared<QImage>();
    unsigned _index = 0;
    bool _asked = false;
};
