// The image-files plug-in's root object.
#include "ImageFilesExporter.h"

// Makes ImageFilesExporterClass loadable as a Qt plug-in; the behaviour is inherited and only
// metadata is added.
class ImageFilesExporterPlugin : public ImageFilesExporterClass
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "ImageFilesExporter.json")
    Q_INTERFACES(ExporterSDK::ExporterPlugin)
};

#include "ImageFilesExporterPlugin.moc"
