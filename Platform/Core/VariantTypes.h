// Which plain kind of value a meta type holds. The four sets do not overlap; each caller
// combines exactly the ones it takes as a number, since some count booleans and characters as
// numbers and others do not.
#pragma once

#include <QMetaType>

// short, int, long and long long, signed and unsigned; not bool and not the char types.
bool isIntegerType(QMetaType type);
// float and double.
bool isFloatingType(QMetaType type);
// bool.
bool isBooleanType(QMetaType type);
// char, signed char and unsigned char (the one-byte types; not the UTF-16 or UTF-32 ones).
bool isCharacterType(QMetaType type);
