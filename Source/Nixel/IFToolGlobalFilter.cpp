/*
 * Specialises the filter tool for filters without a region, by replacing the cursor and the
 * element class; creation itself still runs through the inherited createElement, which calls
 * _makeElement.
 */
#include "Nixel/IFToolGlobalFilter.h"

#include "Nixel/IFElementGlobalFilter.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"

#include <QPixmap>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolGlobalFilter);

const QString IFToolGlobalFilter::kNoEffectCursorImage = u"Nixel_No_tool_effect"_s;

IFToolGlobalFilter::IFToolGlobalFilter(const QString& name, const QString& filterName, IFLayer* layer)
    : IFToolFilter(name, filterName, layer)
{
}

IFToolGlobalFilter::~IFToolGlobalFilter() = default;

QCursor IFToolGlobalFilter::cursor() const
{
    // Loaded on the first call and shared by all tools of this class. If the picture cannot be
    // loaded, the system's forbidden cursor takes its place.
    static const QImage picture = applicationImageNamed(kNoEffectCursorImage);
    if (picture.isNull())
        return QCursor(Qt::ForbiddenCursor);
    return QCursor(QPixmap::fromImage(picture), picture.width() / 2, picture.height() / 2);
}

std::shared_ptr<IFElementFilter> IFToolGlobalFilter::_makeElement()
{
    return std::make_shared<IFElementGlobalFilter>(filterName(), this);
}
