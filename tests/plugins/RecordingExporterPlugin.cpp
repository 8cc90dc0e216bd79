// The recording plug-in's root object.
#include "RecordingExporter.h"

// Constructing this root object sets the shared pointer, so exporters in this plug-in log to it.
class RecordingExporterPlugin : public RecordingExporterClass
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "RecordingExporter.json")
    Q_INTERFACES(ExporterSDK::ExporterPlugin)
};

#include "RecordingExporterPlugin.moc"
