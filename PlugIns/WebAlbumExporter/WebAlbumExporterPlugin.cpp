// The web-album plug-in's root object.
#include "iWeb_Exporter.h"

// Adds only the Qt plug-in metadata and interface declaration to iWeb_ExporterClass, which does
// the work.
class WebAlbumExporterPlugin : public iWeb_ExporterClass
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "WebAlbumExporter.json")
    Q_INTERFACES(ExporterSDK::ExporterPlugin)
};

#include "WebAlbumExporterPlugin.moc"
