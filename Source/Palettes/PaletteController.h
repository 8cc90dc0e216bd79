// One palette of an inspector column: a form of controls bound to the column's selection, hung
// below an optional header strip in a container the column stacks. Built from two forms (see
// PaletteForms): the frame form (_nibName: "Palette" here) and the palette's own form, named
// after the palette. The palette owns everything both forms made.
//
// Made in two steps, so that subclasses choose their frame: construct, then load().
//
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class Object;
class PaletteManager;
class SelectionSource;

class PaletteController : public QObject
{
    Q_OBJECT

public:
    PaletteController(const QString& name, const QString& type, PaletteManager* manager);
    ~PaletteController() override;

    // Builds the frame and the form and lays them out: the header at the top, the form below it,
    // the container as tall as both. Runs once.
    void load();

    // The frame form's name.
    virtual QString _nibName() const;

    const QString& name() const { return _name; }
    const QString& type() const { return _type; }
    PaletteManager* paletteManager() const { return _paletteManager; }
    // What the column stacks (the container).
    virtual QWidget* view() const { return _containerView; }
    QWidget* window() const;
    QWidget* controlsView() const { return _controlsView; }
    QWidget* containerView() const { return _containerView; }
    QWidget* paletteView() const { return _paletteView; }

    // The column's selection, which every binding of the form reads and writes.
    SelectionSource* arrayController() const;
    // Header plus form; an absent view counts 0.
    float height() const;
    // The palette's name from the application's string table (the name itself when absent).
    QString localizedName() const;

    // Whether the palette applies to the selected objects; no here, each kind answers its rule.
    virtual bool shouldShowPaletteForObjects(const std::vector<Object*>& objects) const;

    // Suspends or resumes every binding of the palette's views (see Binding::setActive).
    void setBindingsActive(bool active);
    bool bindingsActive() const { return _bindingsActive; }

    // Unbinds and lets go of everything the forms made; runs once.
    virtual void clean();
    bool isClean() const { return _cleaned; }

protected:
    // Once both forms are built and bound: what a kind of palette wires beyond its forms.
    virtual void _didLoad() {}

    QString _name;
    QString _type;
    QPointer<PaletteManager> _paletteManager;
    QPointer<QWidget> _controlsView;
    QPointer<QWidget> _containerView;
    QPointer<QWidget> _paletteView;
    // Everything both forms made, in the order made; owned.
    std::vector<QPointer<QObject>> _topLevelObjects;

private:
    void _applyBindings(const std::vector<struct PaletteBindingRow>& rows);

    bool _loaded = false;
    bool _cleaned = false;
    bool _bindingsActive = true;
};
