// Helpers of the tests of the older document dialect's readers.
#pragma once

#include <QByteArray>
#include <QLocale>

#include <tinyxml2.h>

#include <clocale>
#include <memory>
#include <string>

// A parsed XML text, kept alive with its root element, whitespace kept as the dialect needs.
struct ParsedXML
{
    explicit ParsedXML(const QByteArray& text)
        : document(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE))
    {
        document->Parse(text.constData(), size_t(text.size()));
    }
    const tinyxml2::XMLElement* root() const { return document->RootElement(); }
    std::unique_ptr<tinyxml2::XMLDocument> document;
};

// Switches the C library and Qt to a locale writing numbers with a decimal comma while it lives.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
        : _savedC(std::setlocale(LC_ALL, nullptr))
    {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~DecimalCommaLocale()
    {
        std::setlocale(LC_ALL, _savedC.c_str());
        QLocale::setDefault(_savedQt);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

private:
    std::string _savedC;
    QLocale _savedQt;
};
