// A Qt plug-in whose root object is no export plug-in class, and one without the principal
// class in its metadata: the host logs and skips both.
#include <QObject>

class NotAnExporterPlugin : public QObject
{
    Q_OBJECT
#ifdef FRAMBLY_WITHOUT_PRINCIPAL_CLASS
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "NoPrincipalClass.json")
#else
    Q_PLUGIN_METADATA(IID "org.frambly.nixel.ExporterPlugin/1.0" FILE "NotAnExporter.json")
#endif
};

#include "NotAnExporterPlugin.moc"
