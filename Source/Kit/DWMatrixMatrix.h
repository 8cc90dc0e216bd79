// A view that makes the DWMatrix views inside it act as one choice: choosing in one matrix makes
// it the chosen one and the others not, and selectedTag (its user property, so a palette can bind
// it) follows with the tag of the chosen matrix. Main thread only.
#pragma once

#include <QWidget>

class DWMatrix;

class DWMatrixMatrix : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int selectedTag READ selectedTag WRITE setSelectedTag NOTIFY selectedTagChanged USER true)

public:
    // The view's own tag, fixed, so that it is never taken for one of its matrices.
    static constexpr int kTag = -1657543;

    explicit DWMatrixMatrix(QWidget* parent = nullptr);

    int tag() const { return kTag; }
    int selectedTag() const { return _selectedTag; }
    // The matrix with the old tag is no longer chosen; the one with the new tag is.
    void setSelectedTag(int tag);

    // The matrix inside with that tag, or none.
    DWMatrix* matrixWithTag(int tag) const;

signals:
    void selectedTagChanged(int tag);

protected:
    // Matrices placed inside (at any depth of plain containers) are watched while they are.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _matrixSelectedChanged(bool selected);

private:
    void _watch(QObject* object);
    void _childAdded(QObject* child);

    int _selectedTag = 0;
};
