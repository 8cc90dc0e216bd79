// The frame the resource and font palettes share: a dark titleless key window (never below
// 250 × 350 points) with a filter box on top holding the search field, a list box below holding
// the grid of choices, and a resize grip in the bottom right corner. Each palette adds its own
// controls to the two boxes' layouts. Main thread only.
#pragma once

#include <QObject>

class DWResizeView;
class DWRoundedBox;
class DWSelectableCollectionView;
class DWTitlelessKeyWindow;
class QLineEdit;
class QVBoxLayout;

struct ChooserWindow
{
    // The window (owned by whoever made the frame; it has no parent) and its parts.
    DWTitlelessKeyWindow* window = nullptr;
    DWRoundedBox* filterBox = nullptr;
    DWRoundedBox* backgroundBox = nullptr;
    QVBoxLayout* filterLayout = nullptr;
    QVBoxLayout* listLayout = nullptr;
    QLineEdit* searchField = nullptr;
    DWSelectableCollectionView* collectionView = nullptr;
    DWResizeView* resizeView = nullptr;

    // Builds the frame at its starting size; the grid is already in the list box's layout.
    static ChooserWindow make(const QString& objectName, const QSize& size);
    // Takes the window off its parent window and hides it.
    void orderOut() const;
};
