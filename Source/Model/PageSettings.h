// The page geometry of a comic: the size of one page, four margins and four bleed margins in
// points, and the orientation. Sheets size themselves from it, pages derive their frames from it.
// Made with defaults, from a printer's page layout, from a page-format dictionary (the entries
// the page-layout dialog lists) or read from a file.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QVariantMap>

class QPageLayout;

// Keys of a page-format dictionary.
extern const QString PageFormatSizeKey;               // "Size": size text "{w, h}"
extern const QString PageFormatPortraitKey;           // "Portrait": boolean
extern const QString PageFormatLeftMarginKey;         // "LeftMargin"
extern const QString PageFormatRightMarginKey;        // "RightMargin"
extern const QString PageFormatTopMarginKey;          // "TopMargin"
extern const QString PageFormatBottomMarginKey;       // "BottomMargin"
extern const QString PageFormatBleedLeftMarginKey;    // "BleedLeftMargin" (its presence enables the bleeds)
extern const QString PageFormatBleedRightMarginKey;   // "BleedRightMargin"
extern const QString PageFormatBleedTopMarginKey;     // "BleedTopMargin"
extern const QString PageFormatBleedBottomMarginKey;  // "BleedBottomMargin"

class PageSettings : public Object
{
    Q_OBJECT
    Q_PROPERTY(Size pageSize READ pageSize WRITE setPageSize)
    Q_PROPERTY(float leftMargin READ leftMargin WRITE setLeftMargin)
    Q_PROPERTY(float rightMargin READ rightMargin WRITE setRightMargin)
    Q_PROPERTY(float topMargin READ topMargin WRITE setTopMargin)
    Q_PROPERTY(float bottomMargin READ bottomMargin WRITE setBottomMargin)
    Q_PROPERTY(float bleedLeftMargin READ bleedLeftMargin WRITE setBleedLeftMargin)
    Q_PROPERTY(float bleedRightMargin READ bleedRightMargin WRITE setBleedRightMargin)
    Q_PROPERTY(float bleedTopMargin READ bleedTopMargin WRITE setBleedTopMargin)
    Q_PROPERTY(float bleedBottomMargin READ bleedBottomMargin WRITE setBleedBottomMargin)
    Q_PROPERTY(unsigned orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(float width READ width WRITE setWidth)
    Q_PROPERTY(float height READ height WRITE setHeight)
    Q_PROPERTY(Size pageSizeIncludingBleed READ pageSizeIncludingBleed)

public:
    enum : unsigned { Portrait = 0, Landscape = 1 };

    // 612 x 792, margins 18, no bleed, portrait.
    PageSettings();
    // Orientation, paper size and the margins of the printable area of a printer's page layout;
    // no bleed.
    explicit PageSettings(const QPageLayout& printInfo);
    // From a page-format dictionary; what it lacks reads as 0 (an absent "Portrait" means
    // landscape; the bleeds are read only when "BleedLeftMargin" is present).
    explicit PageSettings(const QVariantMap& pageTypeDictionary);
    explicit PageSettings(Coder& coder);

    void encodeWithCoder(Coder& coder) const override;
    // A new page-format dictionary holding all ten keys.
    QVariantMap dictionaryRepresentation() const;
    QString description() const override;

    Size pageSize() const { return _pageSize; }
    // Tells observers of "pageSize" only.
    void setPageSize(Size pageSize);
    float leftMargin() const { return _leftMargin; }
    void setLeftMargin(float margin);
    float rightMargin() const { return _rightMargin; }
    void setRightMargin(float margin);
    float topMargin() const { return _topMargin; }
    void setTopMargin(float margin);
    float bottomMargin() const { return _bottomMargin; }
    void setBottomMargin(float margin);
    float bleedLeftMargin() const { return _bleedLeftMargin; }
    void setBleedLeftMargin(float margin);
    float bleedRightMargin() const { return _bleedRightMargin; }
    void setBleedRightMargin(float margin);
    float bleedTopMargin() const { return _bleedTopMargin; }
    void setBleedTopMargin(float margin);
    float bleedBottomMargin() const { return _bleedBottomMargin; }
    void setBleedBottomMargin(float margin);
    unsigned orientation() const { return _orientation; }
    void setOrientation(unsigned orientation);

    // The page width; setting it keeps the height (observers of "width" and "pageSize" hear it).
    float width() const { return _pageSize.width; }
    void setWidth(float width);
    float height() const { return _pageSize.height; }
    void setHeight(float height);
    // The page grown by the four bleed margins.
    Size pageSizeIncludingBleed() const;

private:
    Size _pageSize;
    float _leftMargin = 0;
    float _rightMargin = 0;
    float _topMargin = 0;
    float _bottomMargin = 0;
    float _bleedLeftMargin = 0;
    float _bleedRightMargin = 0;
    float _bleedTopMargin = 0;
    float _bleedBottomMargin = 0;
    unsigned _orientation = Portrait;
};
