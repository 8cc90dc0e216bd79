// The root of the archive of copied elements: the elements in order and, for each picture
// they show, where its file was when they were copied, so that a document receiving them can
// take the pictures over even after the source document has gone.
//
// Clipboard data can come from anywhere: a root whose "elements" is not a list of elements only
// (or is missing) reads as invalid, and nothing of it is pasted.
#pragma once

#include "Platform/Runtime/Object.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

class Element;
class Image;

class CopiedElements : public Object
{
    Q_OBJECT

public:
    CopiedElements(std::vector<std::shared_ptr<Element>> elements, QHash<QString, QUrl> pictureURLs);
    // "elements" (a list of element objects) and "pictures" (a list of {"uuid", "url"}).
    explicit CopiedElements(Coder& coder);
    ~CopiedElements() override;
    void encodeWithCoder(Coder& coder) const override;

    const std::vector<std::shared_ptr<Element>>& elements() const { return _elements; }
    // By picture uuid.
    const QHash<QString, QUrl>& pictureURLs() const { return _pictureURLs; }
    void setPictureURLs(QHash<QString, QUrl> urls) { _pictureURLs = std::move(urls); }
    // Whether the root held a non-empty list of elements and nothing else.
    bool isValid() const { return _valid; }

    // Every picture element among the elements and inside their containers, at any depth.
    static std::vector<Image*> imagesIn(const std::vector<std::shared_ptr<Element>>& elements);

private:
    std::vector<std::shared_ptr<Element>> _elements;
    QHash<QString, QUrl> _pictureURLs;
    bool _valid = true;
};
