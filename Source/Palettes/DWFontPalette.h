// The one pop-up font chooser of the process, opened from the style inspector's font well: tabs
// of font families (dialogue, titles, sound effects, other, and every installed family), a grid
// of family samples each drawn in its own font, the faces of the chosen family at the palette's
// size, the size, a search of family names and a button handing over to the system's font
// dialog. Choosing a face sends it whole (family, face, size) to the selection through the font
// change the palette was given (the document's); single clicks keep the palette open, a double
// click, Return, the hand-over or the window losing the keyboard close it.
//
// The fonts come from FontSource::current(): families of the fixed lists that are not installed
// are left out.
//
// Main thread only.
#pragma once

#include "Kit/DWCollectionViews.h"
#include "Palettes/ChooserWindow.h"
#include "Palettes/DWFontWell.h"
#include "Platform/Drawing/FontManager.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

class DWFontScalingLabel;
class FontFaceModel;
class FontSampleModel;
class QComboBox;
class QListView;
class QPushButton;
class DWSegmentedControl;

class DWFontPalette : public QObject, public SelectableCollectionViewDelegate
{
    Q_OBJECT
    Q_PROPERTY(float fontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(int filterMode READ filterMode WRITE setFilterMode)

public:
    // The size the family samples are drawn at.
    static constexpr float kSampleSize = 15.0f;

    // The one palette, made on first use, now serving the well (placed next to it).
    static DWFontPalette& sharedFontPaletteForFontWell(DWFontWell* well);
    // The shared palette if it was made.
    static DWFontPalette* existingFontPalette();

    // Where chosen faces go: told to convert the selection's fonts through the shared font
    // manager (nil: choices go nowhere).
    void setChangeFontTarget(FontManager::ChangeFont target) { _changeFont = std::move(target); }

    // Opens on the tab (0 dialogue, 1 titles, 2 sound effects, 3 other, else all) with the
    // font's family and face selected. Without a font (no selection, or fonts that differ) it
    // opens on that tab with nothing selected.
    void showFontPaletteExpectingTab(int tab, const std::optional<QFont>& font);

    // ---- Lists (family names; the sample of a family is sampleFont) ----

    const QStringList& dialogueFontExemplars() const { return _lists[0]; }
    const QStringList& titleFontExemplars() const { return _lists[1]; }
    const QStringList& fxFontExemplars() const { return _lists[2]; }
    const QStringList& otherFontExemplars() const { return _lists[3]; }
    const QStringList& allFontExemplars() const { return _lists[4]; }
    // The list of a tab (all for any value but 0 to 3).
    const QStringList& exemplarsForMode(int mode) const;
    const QStringList& filteredFontExemplars() const { return _filtered; }
    void setFilteredFontExemplars(const QStringList& families);
    // The faces of the selected family at the palette's size.
    const std::vector<QFont>& fontExemplarsInSelectedFamily() const { return _faces; }
    // The family's first face at the sample size (made once per family and opening).
    QFont sampleFont(const QString& family) const;
    // The family selected in the grid; empty without one.
    QString selectedFamily() const;
    // The face row selected; -1 without one.
    int selectedFaceRow() const;

    float fontSize() const { return _fontSize; }
    // Keeps the size, rebuilds the faces at it and, when a face is selected, applies that face
    // at the new size.
    void setFontSize(float size);
    int filterMode() const { return _filterMode; }
    // Keeps the mode, clears the family selection and shows the mode's list.
    void setFilterMode(int mode);

    // ---- Actions ----

    void search(const QString& text);
    // Applies the face of that row; a row outside the list does nothing.
    void selectFontAtRow(int row);
    void selectFontAndDone(int row);
    // Hands over to the system's font dialog, then closes.
    void showSystemFontPanel();
    void done();

    // ---- Parts ----

    DWTitlelessKeyWindow* window() const { return _frame.window; }
    DWFontWell* selectedWell() const { return _selectedWell; }
    DWSelectableCollectionView* collectionView() const { return _frame.collectionView; }
    QListView* tableView() const { return _tableView; }
    QLineEdit* searchField() const { return _frame.searchField; }
    DWSegmentedControl* tabControl() const { return _tabs; }
    QComboBox* sizeControl() const { return _sizeControl; }
    QPushButton* systemFontPanelButton() const { return _systemPanelButton; }
    DWFontScalingLabel* displayLabel() const { return _displayLabel; }
    // The height of a face row.
    int rowHeight() const { return _rowHeight; }

    // ---- Grid ----

    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void returnKeyPressedInCollectionView(DWSelectableCollectionView* view) override;
    void windowDidResignKey();

    void _makeFontExemplarsForFamilies();
    void _updateFontExemplarsInSelectedFamily();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DWFontPalette();
    ~DWFontPalette() override;
    void _setSelectedWell(DWFontWell* well);
    void _prepareToDisplayExpectingTab(int tab, const std::optional<QFont>& font);
    void _selectFont(const QFont& font);
    void _adjustRowHeight();
    void _selectFamilyRow(int row);
    void _selectFaceRow(int row);
    void _showSelectionInLabel();
    void _showSizeInControl();

    ChooserWindow _frame;
    DWSegmentedControl* _tabs = nullptr;
    QListView* _tableView = nullptr;
    QComboBox* _sizeControl = nullptr;
    QPushButton* _systemPanelButton = nullptr;
    DWFontScalingLabel* _displayLabel = nullptr;
    FontSampleModel* _sampleModel = nullptr;
    FontFaceModel* _faceModel = nullptr;
    QPointer<DWFontWell> _selectedWell;
    FontManager::ChangeFont _changeFont;

    QStringList _lists[5];
    QStringList _filtered;
    std::vector<QFont> _faces;
    mutable QHash<QString, QFont> _samples;
    float _fontSize = kSampleSize;
    int _filterMode = 4;
    int _rowHeight = 18;
    // Set while the palette changes selections itself: only the user's choices apply fonts.
    bool _selecting = false;
};
