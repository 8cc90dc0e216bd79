// The document of one run of the image-editing mode: one input picture and a fixed stack of six
// layers that transform it in turn, each taking the output of the one below. It owns the editing
// window, runs it window-modally over the comic's window, hands the canvas's events to the
// selected layer's editor, keeps the zoom, and tells its delegate Done or Cancel.
//
// Layer inputs are kept current up to the selected layer only: a change of a lower layer's
// output is handed up to the selected layer and never above it; the whole chain is brought up to
// date when the selection moves up or the final picture is asked for.
//
// Tear-down is explicit: close takes the window down and forgets every undo action (none keeps a
// layer or element alive afterwards); clean stops the observations and cleans the layers, once.
// The destructor runs what was forgotten.
//
// Main thread only.
#pragma once

#include "Nixel/DWUndoManager.h"
#include "Nixel/IFLayerViewDelegate.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>

#include <memory>
#include <vector>

class DWUndoManager;
class IFLayer;
class IFLayerView;
class IFWindow;
class IFWindowView;
class Nixel;
class QWidget;
class RenderControl;

class IFDocument : public Object, public IFLayerViewDelegate
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFLayer.h")
    Q_PROPERTY(std::vector<std::shared_ptr<IFLayer>> layers READ layers)
    Q_PROPERTY(IFLayer* selectedLayer READ selectedLayer WRITE setSelectedLayer)
    Q_PROPERTY(FilterImage inputImage READ inputImage WRITE setInputImage)
    Q_PROPERTY(QString inputImageURL READ inputImageURL WRITE setInputImageURL)
    Q_PROPERTY(QString sourceFilename READ sourceFilename WRITE setSourceFilename)
    Q_PROPERTY(QString resultFilename READ resultFilename WRITE setResultFilename)
    Q_PROPERTY(bool renderToDisk READ renderToDisk WRITE setRenderToDisk)
    Q_PROPERTY(FilterImage outputImage READ outputImage)
    Q_PROPERTY(float zoom READ zoom WRITE setZoom)

public:
    static const QString kNixelSourceFilename;   // "source.tiff"
    static const QString kNixelResultFilename;   // "result.tiff"
    static const QString kNixelFileType;         // "nxiel", an image-editing package
    static const QString kNixelSettingsFilename; // "nixel.dat"
    static const QString kNixelSourceKey;        // "source"
    static const QString kNixelResultKey;        // "result"
    static const QString kNixelResultExtentKey;  // "extent"
    static constexpr int kLayerCount = 6;
    static constexpr float kMinimumZoom = 0.05f;
    static constexpr float kMaximumZoom = 4.0f;
    // The fitted picture keeps this far from the canvas's edges.
    static constexpr float kFitInset = 1.0f;
    enum RunCode { Cancelled = 0, Done = 1 };

    // The six layers, no input.
    IFDocument();
    // Opened on a file: a plain picture for any type but kNixelFileType, an image-editing
    // package for that one (its layers restored before its source picture becomes the input;
    // the file URL is the package). A picture or package that cannot be read leaves the input
    // null and inputImageError says why.
    IFDocument(const QString& path, const QString& type);
    ~IFDocument() override;

    Nixel* delegate() const { return _delegate; }
    // Not owned.
    void setDelegate(Nixel* delegate) { _delegate = delegate; }
    DWUndoManager* undoManager() const override;

    // ---- Layers ----

    const std::vector<std::shared_ptr<IFLayer>>& layers() const { return _layers; }
    qsizetype countOfLayers() const { return qsizetype(_layers.size()); }
    std::shared_ptr<IFLayer> objectInLayersAtIndex(qsizetype index) const;
    qsizetype indexOfLayer(const IFLayer* layer) const;
    IFLayer* selectedLayer() const { return _selectedLayer; }
    // Deactivates the old layer's editor, sizes the canvas for the new one and slides to it,
    // activates its editor, and brings the layers up to it when the selection moves up.
    void setSelectedLayer(IFLayer* layer);

    // ---- Images ----

    FilterImage inputImage() const { return _inputImage; }
    // Feeds the whole chain from the picture.
    void setInputImage(const FilterImage& image);
    // Empty unless the picture opened on could not be read.
    QString inputImageError() const { return _inputImageError; }
    QString inputImageURL() const { return _inputImageURL; }
    void setInputImageURL(const QString& path);
    QString sourceFilename() const { return _sourceFilename; }
    void setSourceFilename(const QString& name);
    QString resultFilename() const { return _resultFilename; }
    void setResultFilename(const QString& name);
    bool renderToDisk() const { return _renderToDisk; }
    void setRenderToDisk(bool flag);
    // The top layer's output with every layer brought up to date; the selection stays as it
    // was, unannounced.
    FilterImage outputImage();

    // ---- The package (IFDocument+Package.cpp) ----

    // The package this document was read from or last written to; empty for a plain picture.
    QString fileURL() const { return _fileURL; }
    QString fileType() const { return _fileType; }
    // Writes the whole package at the folder: the archive, the source picture (kept from the
    // package being replaced, else copied from the picture opened on, else rendered), the
    // rendered result and the layers' own files. Everything is written into a staging folder
    // beside the target that replaces the target only when complete, so a failed or cancelled
    // write leaves an earlier package exactly as it was. renderToDisk is on only meanwhile.
    // The renders report to control (made here when null; a progress window with a Cancel
    // button shows after half a second while widgets are up). error gets a sentence for the
    // user on failure.
    bool writeToURL(const QString& folder, const QString& type, QString* error = nullptr,
                    std::shared_ptr<RenderControl> control = nullptr);
    // Renders the image's whole extent as a TIFF file; false with a logged line when it cannot.
    bool exportImage(const FilterImage& image, const QString& path, std::shared_ptr<RenderControl> control = nullptr);
    // The archive's values: the two file names, the output's extent and each layer's data
    // under its name. Brings the whole chain up to date.
    QVariantMap packageValues();
    // The archive's bytes for the values, and the values read back (empty when unreadable).
    static QByteArray archivedPackageData(const QVariantMap& values);
    static QVariantMap packageValuesFromData(const QByteArray& data);
    // A name from an archive is used only when it names a plain file inside the package: no
    // separator, not "." or "..", not empty.
    static bool isPlainFileName(const QString& name);
    // Tests make the TIFF writer fail.
    static void setFailTIFFWritesForTesting(bool fail);

    // ---- Zoom ----

    float zoom() const;
    // Refused silently outside kMinimumZoom ... kMaximumZoom (and for what is not a number).
    void setZoom(float zoom);
    // In: +0.2 from 1.0 up, else +0.1. Out: -0.2 from 1.1 up, else -0.1.
    void zoomIn();
    void zoomOut();
    // Zoom 1, or the picture fitted with Shift held (in the event that asks; the keyboard's
    // present state without one).
    void zoom1();
    void zoom1(Qt::KeyboardModifiers modifiers);
    void fitToSize();

    // ---- Reset actions ----

    void resetLayerContent();
    void resetToolContent();
    void resetElement();

    // ---- The run ----

    // The editing window, made on first request.
    IFWindow* mainWindow();
    IFLayerView* layerView() const;
    // The window's chrome: the layer tabs and the selected layer's tool buttons.
    IFWindowView* windowView() const;
    // Where the selected tool's panel shows.
    QWidget* toolsView() const;
    // Shows the window centred over the comic's window (parent; the active window when null),
    // window-modal over it, and runs until Done or Cancel; then tells the delegate. The first
    // layer is selected once the run has started.
    int runModal(QWidget* parent = nullptr);
    // End the run with Done (1) or Cancel (0).
    void done();
    void cancel();
    // Takes the window down and forgets every undo action.
    void close();
    // Once; later calls only keep it cleaned.
    void clean();
    bool isClean() const { return _clean; }

    // ---- The canvas's delegate ----

    Size documentSize() const override;
    FilterImage composedImage() const override;
    void mouseDown(const CanvasEvent& event, Point location) override;
    void mouseDragged(const CanvasEvent& event, Point location) override;
    void mouseUp(const CanvasEvent& event, Point location) override;
    bool keyDown(const CanvasEvent& event) override;
    void resetCursorRects(IFLayerView& view) override;
    void updateTrackingAreas(IFLayerView& view) override;
    void drawRect(QPainter& painter, const Rect& visibleRect) override;

    // Logged and answered nil.
    QVariant valueForUndefinedKey(const QString& key) const override;
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    void _addLayer(const std::shared_ptr<IFLayer>& layer);
    void _updateLayersChainInputImage();
    void _outputChangedForLayer(IFLayer* layer);
    void _propagateFrom(qsizetype index, qsizetype upTo);
    void _loadWindow();
    void _readPicture(const QString& path);
    void _readPackage(const QString& path);
    bool _writeStagingPackage(const QString& staging, const QString& target, RenderControl& control, QString* error);
    QImage _render(const FilterImage& image, const std::shared_ptr<RenderControl>& control, const QString& label);

    QPointer<IFWindow> _mainWindow;
    QPointer<IFLayerView> _layerView;
    QPointer<IFWindowView> _windowView;
    QPointer<QWidget> _toolsView;
    Nixel* _delegate = nullptr;
    FilterImage _inputImage;
    QString _inputImageURL;
    QString _inputImageError;
    std::vector<std::shared_ptr<IFLayer>> _layers;
    IFLayer* _selectedLayer = nullptr;
    QString _sourceFilename;
    QString _resultFilename;
    QString _fileURL;
    QString _fileType;
    std::unique_ptr<DWUndoManager> _undoManager;
    bool _clean = false;
    bool _renderToDisk = false;
    bool _observingSelectedTool = false;
    bool _running = false;
    bool _settingZoom = false;
};
