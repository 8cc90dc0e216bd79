// The one pop-up chooser of artwork resources (balloon bodies, tails, outlines, brushes,
// filters, textures) of one type: a grid of named icons beside a resource well or beside an
// element on the canvas, a menu of the type's families (the resources' classes) and a name
// search. A click writes the clicked resource's uuid through the palette's "currentResource"
// binding to whatever it is bound to (a well's "resourceID", or a style key of an element or
// part); a double click or Return also closes the palette, and so does its window losing the
// keyboard.
//
// The search narrows the list shown: each new text narrows what the last one left, until a
// family is chosen or the palette is shown again.
//
// The binding of "currentResource" lasts while the palette is open for its target: closing
// the palette, binding it to another target or the target's destruction ends it.
//
// Main thread only.
#pragma once

#include "Kit/DWCollectionViews.h"
#include "Palettes/ChooserWindow.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"
#include "Styles/ResourceRecord.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

class DWResourceWell;
class QComboBox;
class ResourceExemplarModel;

extern const QString kFilterAllFamilies;  // "filter-AllFamilies"

class ResourcePalette : public Object, public SelectableCollectionViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(QString currentResource READ currentResource WRITE setCurrentResource)
    Q_PROPERTY(QString filter READ filter WRITE setFilter)
    Q_PROPERTY(QVariant families READ families)
    Q_PROPERTY(QString resourcesType READ resourcesType WRITE setResourcesType)

public:
    // The one palette, made on first use.
    static ResourcePalette& sharedResourcePalette();
    // The shared palette, its window placed next to the well.
    static ResourcePalette& sharedResourcePaletteForResourceWell(DWResourceWell* well);
    // The shared palette if it was made.
    static ResourcePalette* existingResourcePalette();
    // Makes resource wells and documents open the palette.
    static void install();

    // ---- Opening ----

    // Beside the well, bound to its "resourceID", listing the well's type.
    void showForResourceWell(DWResourceWell* well);
    // Around a rectangle of a window (window coordinates), bound to the object's key path.
    void showForObject(Object* object, const QString& keyPath, const QString& resourcesType, const Rect& rect,
                       QWidget* window);

    // The binding of "currentResource": an Object's key path, or any other object's property of
    // that name. Replaces the one there was.
    void bindCurrentResource(QObject* target, const QString& keyPath);
    void unbindCurrentResource();
    // What "currentResource" is bound to now (nil when nothing, or when it died).
    QObject* boundTarget() const;

    void setResourcesType(const QString& type) { _resourcesType = type; }
    const QString& resourcesType() const { return _resourcesType; }
    // Rebuilds the lists for the type, shows every family and no search text, and brings the
    // window to the front with the keyboard.
    void showResourcePalette();
    void showResourcePaletteAroundRect(const Rect& rect, QWidget* window);

    // ---- Lists ----

    const ResourceRecordList& allResourceExemplars() const { return _allResourceExemplars; }
    const ResourceRecordList& filteredResourceExemplars() const { return _filteredResourceExemplars; }
    void setFilteredResourceExemplars(const ResourceRecordList& list);
    const std::map<QString, ResourceRecordList>& familiesResourcesExemplars() const { return _familiesResourcesExemplars; }
    // {"family", "localizedFamily"} maps in menu order, nil with fewer than two families.
    QVariant families() const { return _families; }
    const QString& filter() const { return _filter; }
    // Shows the family of that key ("filter-AllFamilies" for all).
    void setFilter(const QString& filter);
    const QString& currentResource() const { return _currentResource; }
    void setCurrentResource(const QString& uuid) { _currentResource = uuid; }

    // Narrows the shown list to the names containing the text (any case); an empty text changes
    // nothing.
    void search(const QString& text);
    // Closes the palette and ends the binding.
    void done();

    // ---- Parts ----

    DWTitlelessKeyWindow* window() const { return _frame.window; }
    QLineEdit* searchField() const { return _frame.searchField; }
    DWSelectableCollectionView* collectionView() const { return _frame.collectionView; }
    QComboBox* familyMenu() const { return _familyMenu; }

    // ---- Grid ----

    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void returnKeyPressedInCollectionView(DWSelectableCollectionView* view) override;
    void windowDidResignKey();

    void _makeResourceExemplarsForFamilies();

private:
    ResourcePalette();
    ~ResourcePalette() override;
    void _chooseResourceAt(const QModelIndex& index);
    void _pushCurrentResource();
    void _refreshFamilyMenu();
    void _selectCurrentResourceInGrid();

    ChooserWindow _frame;
    QComboBox* _familyMenu = nullptr;
    ResourceExemplarModel* _model = nullptr;
    ResourceRecordList _allResourceExemplars;
    std::map<QString, ResourceRecordList> _familiesResourcesExemplars;
    ResourceRecordList _filteredResourceExemplars;
    ResourceRecordList _resourceExemplarsInSelectedFamily;
    QString _currentResource;
    QString _filter;
    QString _resourcesType;
    QVariant _families;
    // The binding of "currentResource" to a target that is not an Object (a well).
    QPointer<QObject> _propertyTarget;
    QByteArray _propertyName;
    bool _updatingMenu = false;
};
