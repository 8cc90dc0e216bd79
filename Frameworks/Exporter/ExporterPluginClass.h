// The neutral answers of a plug-in class. A plug-in's root object derives from it, adds
// Q_OBJECT, Q_PLUGIN_METADATA (IID ExporterPluginIID, with the principal class named in its
// JSON file) and Q_INTERFACES(ExporterSDK::ExporterPlugin), and overrides what it needs.
#pragma once

#include "Exporter/SDK/ExporterPlugin.h"

#include <QObject>

#define ExporterPluginIID "org.frambly.nixel.ExporterPlugin/1.0"

class ExporterPluginClass : public QObject, public ExporterSDK::ExporterPlugin
{
    Q_OBJECT
    Q_INTERFACES(ExporterSDK::ExporterPlugin)

public:
    // false
    bool initializePluginClass(const QString& bundlePath) override;
    // nothing
    void terminatePluginClass() override;
    // null
    std::unique_ptr<ExporterSDK::ExporterPluginInstance> instantiatePlugin() override;
    // "Exporter"
    QString name() const override;
    // "Undefined"
    QString localizedName() const override;
    // empty
    QString keyEquivalent() const override;
    // 0
    unsigned keyEquivalentModifierMask() const override;
    // true
    bool available() override;
};
