// An inspector column: its content is the document's selection (the selected elements, else the
// selected sheets), which every palette's controls are bound to through arrayController(), and on
// every selection change it stacks, from its header down, exactly the palettes that apply.
// Subclasses say which palettes exist (typesByPaletteName, orderedPaletteNames) and which
// controller class makes them (paletteControllerFactory).
//
// Main thread only.
#pragma once

#include "Documents/ComicDocument.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Object;
class PaletteController;
class QItemSelectionModel;
class QWidget;
class SelectionSource;

class PaletteManager : public QObject
{
    Q_OBJECT

public:
    using PaletteFactory = std::function<PaletteController*(const QString& name, const QString& type, PaletteManager* manager)>;

    // The column of a document: its element and sheet selections and its undo manager.
    PaletteManager(QWidget* containerView, ComicDocument* comicDoc);
    // The same over any pair of selections of object lists (the document's, or a test's).
    PaletteManager(QWidget* containerView, QItemSelectionModel* elementsController,
                   QItemSelectionModel* sheetsController);
    ~PaletteManager() override;

    // Answered by each column; nothing here.
    virtual PaletteFactory paletteControllerFactory() const;
    virtual QString paletteNameOfType(const QString& type) const;
    virtual QStringList orderedPaletteNames() const;

    // Builds the palettes of these names, one per type registered for the name.
    void loadPalettes(const QStringList& names);
    // Refills the content from the selection and restacks the palettes.
    virtual void selectionChanged();
    // Places one palette at (−10, y) in view and answers the y below it.
    float addPalette(PaletteController* palette, float y, QWidget* view);

    std::vector<Object*> selectedObjects() const;
    // Elements when any is selected, or when nothing at all is; sheets only when only sheets are.
    bool elementsMode() const;
    float managerViewHeight() const;
    // A selected object changed; nothing here.
    virtual void objectChanged(Object* object);

    ComicDocument* comicDoc() const { return _comicDoc; }
    void setComicDoc(ComicDocument* comicDoc);
    SelectionSource* arrayController() const { return _arrayController; }
    QHash<QString, QStringList>& typesByPaletteName() { return _typesByPaletteName; }
    const QHash<QString, std::vector<PaletteController*>>& palettesByName() const { return _palettesByName; }
    std::vector<Object*> styledObjects() const;
    QWidget* containerView() const { return _containerView; }
    QWidget* managerView() const { return _managerView; }
    void setManagerView(QWidget* managerView) { _managerView = managerView; }

    // Stops following the selection and empties the content; the palettes themselves are the
    // subclass's to clean first. Runs once.
    virtual void clean();

signals:
    // The content was refilled from the selection and the palettes restacked.
    void contentChanged();

protected:
    // The selections the column follows (nil after clean).
    QItemSelectionModel* elementsController() const { return _elementsController; }
    QItemSelectionModel* sheetsController() const { return _sheetsController; }
    // Every palette, in stacking order.
    std::vector<PaletteController*> _allPalettes() const;
    void _cleanPalettes();

    QPointer<QWidget> _containerView;
    QPointer<QWidget> _managerView;
    SelectionSource* _arrayController = nullptr;
    QHash<QString, QStringList> _typesByPaletteName;
    QHash<QString, std::vector<PaletteController*>> _palettesByName;
    QPointer<ComicDocument> _comicDoc;

private:
    void _observe(QItemSelectionModel* elementsController, QItemSelectionModel* sheetsController);
    static std::vector<Object*> _selectedObjectsOf(QItemSelectionModel* controller);

    QPointer<QItemSelectionModel> _elementsController;
    QPointer<QItemSelectionModel> _sheetsController;
    bool _cleaned = false;
};
