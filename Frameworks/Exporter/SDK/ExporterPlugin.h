// The contract between the application and an export plug-in. A plug-in is a folder
// "<Name>.exporter" in the application's plug-ins folder holding one Qt plug-in library. The
// library's root object (the one QPluginLoader hands out, one per plug-in class) answers
// ExporterPlugin: the plug-in class's operations. Its instantiatePlugin makes the instances that
// run exports (ExporterPluginInstance), one per export sheet.
//
// The library's metadata (the JSON file of Q_PLUGIN_METADATA) names the principal class under
// ExporterPrincipalClassKey, so the host can skip a second plug-in of the same class before
// loading it.
//
// Everything runs on the main thread.
#pragma once

#include "Exporter/SDK/ExportComic.h"
#include "Exporter/SDK/ExportManager.h"
#include "Exporter/SDK/ExportView.h"

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace ExporterSDK {

// The key of the plug-in metadata that names the principal class.
inline constexpr char ExporterPrincipalClassKey[] = "NSPrincipalClass";

// What the host sends an instance.
class ExporterPluginInstance
{
public:
    virtual ~ExporterPluginInstance() = default;

    // Runs one export of the pages from to to (1-based, inclusive) of the comic, through the view
    // made for it. window is the export sheet, for the plug-in's own dialogs. The plug-in keeps the
    // view while it works and neither the comic nor the manager beyond the export; it reports its
    // own failures and ends with the manager's endProgress and endExport. The host does not look
    // at the answer.
    virtual bool exportComic(ExportComic* comic, const QString& displayName, QWidget* window, int fromPageNumber,
                             int toPageNumber, std::shared_ptr<ExportView> view, ExportManager* manager) = 0;
    // The settings view shown in the plug-in's tab; the tab takes it over.
    virtual QWidget* accessoryView() const = 0;
    // The plug-in's tab became the selected one.
    virtual void prepareForComic(ExportComic* comic, const QString& displayName) = 0;
    // The progress sheet's Cancel: the export stops before its next page.
    virtual void setExportShouldEnd(bool exportShouldEnd) = 0;
    // Once, before the host drops the instance: the settings view lets go of the instance.
    virtual void clean() = 0;
};

// What the host asks of a plug-in class (its root object).
class ExporterPlugin
{
public:
    virtual ~ExporterPlugin() = default;

    // Once per process, right after the class is resolved, with the plug-in's folder; the host
    // does not look at the answer.
    virtual bool initializePluginClass(const QString& bundlePath) = 0;
    // Never sent by the host.
    virtual void terminatePluginClass() = 0;
    // A new instance with its settings view made, owned by the caller; null when it cannot be
    // made. Sent once per class each time the export sheet opens.
    virtual std::unique_ptr<ExporterPluginInstance> instantiatePlugin() = 0;
    // The internal name.
    virtual QString name() const = 0;
    // The tab label.
    virtual QString localizedName() const = 0;
    virtual QString keyEquivalent() const = 0;
    virtual unsigned keyEquivalentModifierMask() const = 0;
    // Whether the plug-in can work on this machine.
    virtual bool available() = 0;
};

} // namespace ExporterSDK

Q_DECLARE_INTERFACE(ExporterSDK::ExporterPlugin, "org.frambly.nixel.ExporterPlugin/1.0")
