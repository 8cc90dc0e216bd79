// String tables: the "key" = "value"; files of Resources/<language>.lproj/<table>.strings.
//
// Syntax: entries "key" = "value"; (a lone "key"; maps the key to itself), separated by white
// space, /* block */ and // line comments. Keys and values are quoted strings, or bare words
// of letters, digits and _ . - $ : /. Quoted strings take the escapes \" \\ \' \n \t \r \a \b
// \f \v, octal \NNN and \UXXXX / \uXXXX (UTF-16 units; pairs join). Files are UTF-8 or, with
// a byte-order mark, UTF-16.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class StringTable
{
public:
    // Larger files are refused unread.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    // The entries of the text. A syntax error logs one line naming the source and line
    // and answers the entries before it; a later entry of the same key wins.
    static QHash<QString, QString> parse(const QByteArray& data,
                                         const QString& source = QStringLiteral("string table"));
    // The entries of the file; empty, with a logged line, when it cannot be read.
    static QHash<QString, QString> load(const QString& path);
};
