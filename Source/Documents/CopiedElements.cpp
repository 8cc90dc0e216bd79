/*
 * Archives copied elements together with the file URLs of their pictures, and reads them back with
 * checks on the way in. Decoding first requires a non-empty list made up of elements, and one
 * wrong item empties the whole root and marks it invalid. The pictures are then read leniently, so
 * a bad entry is skipped and the elements stay valid. A separate static walk gathers the image
 * elements nested in containers.
 */
#include "Documents/CopiedElements.h"

#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Image.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

const QString ElementsKey = u"elements"_s;
const QString PicturesKey = u"pictures"_s;
const QString UUIDKey = u"uuid"_s;
const QString URLKey = u"url"_s;

}

REGISTER_CODING_CLASS(CopiedElements);

CopiedElements::CopiedElements(std::vector<std::shared_ptr<Element>> elements, QHash<QString, QUrl> pictureURLs)
    : _elements(std::move(elements)), _pictureURLs(std::move(pictureURLs))
{
}

CopiedElements::CopiedElements(Coder& coder) : Object(coder)
{
    // The stored type must match exactly, so a value Qt could convert to a list, such as a single
    // string, is refused as well.
    const QVariant list = coder.decodeValueForKey(ElementsKey);
    if (list.metaType() != QMetaType::fromType<QVariantList>()) {
        _valid = false;
    } else {
        for (const QVariant& item : list.toList()) {
            std::shared_ptr<Element> element = std::dynamic_pointer_cast<Element>(sharedObjectFromVariant(item));
            if (!element) {
                _valid = false;
                break;
            }
            _elements.push_back(std::move(element));
        }
    }
    // Elements accepted before a bad item are dropped too. The return below leaves the picture
    // URLs empty for an invalid root.
    if (!_valid || _elements.empty()) {
        _valid = false;
        _elements.clear();
        logFailure(u"The copied elements are not a list of elements; nothing is read"_s);
        return;
    }
    const QVariant pictures = coder.decodeValueForKey(PicturesKey);
    if (pictures.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : pictures.toList()) {
            // An item that is not a map gives an empty uuid here and is skipped. When a uuid
            // occurs twice, the later URL replaces the earlier one.
            const QVariantMap entry = item.toMap();
            const QString uuid = entry.value(UUIDKey).toString();
            const QUrl url(entry.value(URLKey).toString());
            // Only files are taken over.
            if (!uuid.isEmpty() && url.isLocalFile())
                _pictureURLs.insert(uuid, url);
        }
    }
}

CopiedElements::~CopiedElements() = default;

void CopiedElements::encodeWithCoder(Coder& coder) const
{
    coder.encodeObjects(_elements, ElementsKey);
    QVariantList pictures;
    for (auto it = _pictureURLs.cbegin(); it != _pictureURLs.cend(); ++it)
        pictures.append(QVariantMap{{UUIDKey, it.key()}, {URLKey, it.value().toString()}});
    coder.encodeValue(pictures, PicturesKey);
}

std::vector<Image*> CopiedElements::imagesIn(const std::vector<std::shared_ptr<Element>>& elements)
{
    // The pointers are borrowed and last only as long as the elements passed in. An element comes
    // before the contents of its container, and the std::function lets the lambda call itself.
    std::vector<Image*> images;
    std::function<void(const std::vector<std::shared_ptr<Element>>&)> walk = [&](const auto& list) {
        for (const std::shared_ptr<Element>& element : list) {
            if (!element)
                continue;
            if (element->isImage())
                images.push_back(static_cast<Image*>(element.get()));
            if (auto* container = dynamic_cast<ElementContext*>(element.get()))
                walk(container->elements());
        }
    };
    walk(elements);
    return images;
}
