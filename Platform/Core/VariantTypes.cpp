/*
 * Sorts meta types by comparing their id with Qt's built-in ids, so an invalid type, an enum or a
 * registered class belongs to none of the sets.
 */
#include "Platform/Core/VariantTypes.h"

bool isIntegerType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    // long keeps an id of its own even where it is as wide as int or long long.
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(QMetaType type)
{
    const int id = type.id();
    return id == QMetaType::Float || id == QMetaType::Double;
}

bool isBooleanType(QMetaType type)
{
    return type.id() == QMetaType::Bool;
}

bool isCharacterType(QMetaType type)
{
    const int id = type.id();
    return id == QMetaType::Char || id == QMetaType::SChar || id == QMetaType::UChar;
}
