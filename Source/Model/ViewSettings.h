// How one comic is viewed and edited: the canvas zoom and its range, the grid and snapping, the
// smart alignment guides, the manual guides with their lock, the details pane and spell checking
// while typing. The comic owns one and stores it with the document.
#pragma once

#include "Platform/Runtime/Object.h"

#include <QVariantList>

// The user default that remembers whether the details pane is shown ("DetailsShown").
extern const QString DetailsShownDefaultsKey;

class ViewSettings : public Object
{
    Q_OBJECT
    Q_PROPERTY(float scale READ scale WRITE setScale)
    Q_PROPERTY(float zoomMinimum READ zoomMinimum WRITE setZoomMinimum)
    Q_PROPERTY(float zoomMaximum READ zoomMaximum WRITE setZoomMaximum)
    Q_PROPERTY(bool detailsShown READ detailsShown WRITE setDetailsShown)
    Q_PROPERTY(float gridSpacingInterval READ gridSpacingInterval WRITE setGridSpacingInterval)
    Q_PROPERTY(bool gridEnabled READ gridEnabled WRITE setGridEnabled)
    Q_PROPERTY(bool snapEnabled READ snapEnabled WRITE setSnapEnabled)
    Q_PROPERTY(bool sglEnabled READ sglEnabled WRITE setSglEnabled)
    Q_PROPERTY(QVariantList horizontalGuides READ horizontalGuides WRITE setHorizontalGuides)
    Q_PROPERTY(QVariantList verticalGuides READ verticalGuides WRITE setVerticalGuides)
    Q_PROPERTY(bool manualGuidesLocked READ manualGuidesLocked WRITE setManualGuidesLocked)
    Q_PROPERTY(bool checkSpelling READ checkSpelling WRITE setCheckSpelling)

public:
    // Zoom 0.2 ... 4.0 at 1.0, no grid, no snapping, an 18-point grid, smart guides on, the
    // details pane as the user last left it, spell checking on, no manual guides.
    ViewSettings();
    // A file that lacks a usable zoom range, scale or grid spacing gets the values above for
    // them, so the canvas never works at scale 0.
    explicit ViewSettings(Coder& coder);

    void encodeWithCoder(Coder& coder) const override;

    float scale() const { return _scale; }
    // Stored only within zoomMinimum ... zoomMaximum (both included); anything else, not a
    // number included, is ignored, not clamped.
    void setScale(float scale);
    float zoomMinimum() const { return _zoomMinimum; }
    void setZoomMinimum(float zoom);
    float zoomMaximum() const { return _zoomMaximum; }
    void setZoomMaximum(float zoom);
    bool detailsShown() const { return _detailsShown; }
    // A changed value is also remembered in the user default, so the next new comic starts alike.
    void setDetailsShown(bool shown);
    float gridSpacingInterval() const { return _gridSpacingInterval; }
    void setGridSpacingInterval(float interval);
    bool gridEnabled() const { return _gridEnabled; }
    void setGridEnabled(bool enabled);
    bool snapEnabled() const { return _snapEnabled; }
    void setSnapEnabled(bool enabled);
    bool sglEnabled() const { return _sglEnabled; }
    void setSglEnabled(bool enabled);
    bool manualGuidesLocked() const { return _manualGuidesLocked; }
    void setManualGuidesLocked(bool locked);
    bool checkSpelling() const { return _checkSpelling; }
    void setCheckSpelling(bool check);

    // Manual guides: y positions (horizontal) and x positions (vertical) in sheet points, as
    // numbers. The indexed mutators announce each change to observers of the list with its
    // index; an index outside the list logs one line and changes nothing.
    QVariantList horizontalGuides() const { return _horizontalGuides; }
    void setHorizontalGuides(const QVariantList& guides);
    int countOfHorizontalGuides() const { return int(_horizontalGuides.size()); }
    void insertObjectInHorizontalGuidesAtIndex(const QVariant& guide, int index);
    void removeObjectFromHorizontalGuidesAtIndex(int index);
    void replaceObjectInHorizontalGuidesAtIndex(int index, const QVariant& withObject);
    void addHorizontalGuide(const QVariant& guide);
    void setHorizontalGuideAtIndex(int index, const QVariant& toValue);

    QVariantList verticalGuides() const { return _verticalGuides; }
    void setVerticalGuides(const QVariantList& guides);
    int countOfVerticalGuides() const { return int(_verticalGuides.size()); }
    void insertObjectInVerticalGuidesAtIndex(const QVariant& guide, int index);
    void removeObjectFromVerticalGuidesAtIndex(int index);
    void replaceObjectInVerticalGuidesAtIndex(int index, const QVariant& withObject);
    void addVerticalGuide(const QVariant& guide);
    void setVerticalGuideAtIndex(int index, const QVariant& toValue);

    // Removes the horizontal guides one by one from the front, then the vertical ones.
    void clearManualGuides();

private:
    void _insertGuide(QVariantList& guides, const QString& key, const QVariant& guide, int index);
    void _removeGuide(QVariantList& guides, const QString& key, int index);
    void _replaceGuide(QVariantList& guides, const QString& key, int index, const QVariant& guide);

    float _scale = 0;
    float _zoomMinimum = 0;
    float _zoomMaximum = 0;
    bool _detailsShown = false;
    float _gridSpacingInterval = 0;
    bool _gridEnabled = false;
    bool _snapEnabled = false;
    bool _sglEnabled = false;
    QVariantList _horizontalGuides;
    QVariantList _verticalGuides;
    bool _manualGuidesLocked = false;
    bool _checkSpelling = false;
};
