// A look: a filter resource whose middle stage is a chain of filters read from an ".iFilter"
// property list, the files of the application's "filter" folder.
//
// The file's root dictionary holds "Filters", an array of entries applied in order. An entry
// names its filter under "CIAttributeFilterName", may carry "ImageOptions" (its "dontUse" 1
// leaves the entry out) and sets inputs by key. Input values are text: a colour "r g b a" for
// colour inputs, a vector "[x y ...]", or a number. Numbers and arrays of numbers stored as such
// are taken as numbers and vectors (or colours, for colour inputs).
//
// A look file is outside input: a file that does not read, whose root is not a dictionary or
// whose "Filters" is not an array gives an empty chain (one logged line), and entries that are
// not dictionaries are passed over. An empty chain passes the picture through.
#pragma once

#include "Styles/ImageFilterResource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

class iFilterImageFilterResource : public ImageFilterResource
{
public:
    // Reads the look at the path; the name is the file name without its extension.
    explicit iFilterImageFilterResource(const QString& path);
    ~iFilterImageFilterResource() override;
    static std::shared_ptr<iFilterImageFilterResource> iFilterImageFilterResourceWithContentsOfFile(const QString& path);

    QString name() const { return _name; }
    // The names of the chain's filters, in order.
    QStringList chainFilterNames() const;
    // The chain's filters as property-list dictionaries (Filter::archive), in order.
    QList<QVariantMap> chainArchives() const;

    QString description() const override;

protected:
    // The picture clamped to an infinite extent, through the chain, cropped back to the
    // picture's extent (so blurs neither grow the picture nor darken its edges).
    FilterImage _filterImage(const FilterImage& image) override;

private:
    void _initChain();

    QString _name;
    std::vector<std::shared_ptr<Filter>> _chain;  // guarded by _lock while filtering
    QVariantMap _dict;
};
