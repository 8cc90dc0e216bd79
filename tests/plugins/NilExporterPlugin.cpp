// A plug-in that can make no instance: the host gives it an empty tab.
#include "Exporter/ExporterPluginClass.h"

class NilExporterPlugin : public ExporterPluginClass
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "NilExporter.json")
    Q_INTERFACES(ExporterSDK::ExporterPlugin)

public:
    QString localizedName() const override { return QStringLiteral("Nil"); }
};

#include "NilExporterPlugin.moc"
