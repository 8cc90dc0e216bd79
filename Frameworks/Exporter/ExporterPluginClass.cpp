/*
 * Answers for a plug-in class that overrides nothing: it calls itself available yet makes no
 * instance, so a class meant to run exports has to override at least instantiatePlugin. The
 * methods share no state.
 */
#include "ExporterPluginClass.h"

#include "Exporter.h"

using namespace Qt::StringLiterals;

bool ExporterPluginClass::initializePluginClass(const QString&)
{
    return false;
}

void ExporterPluginClass::terminatePluginClass()
{
}

std::unique_ptr<ExporterSDK::ExporterPluginInstance> ExporterPluginClass::instantiatePlugin()
{
    return nullptr;
}

QString ExporterPluginClass::name() const
{
    return u"Exporter"_s;
}

QString ExporterPluginClass::localizedName() const
{
    return u"Undefined"_s;
}

QString ExporterPluginClass::keyEquivalent() const
{
    return QString();
}

unsigned ExporterPluginClass::keyEquivalentModifierMask() const
{
    return 0;
}

bool ExporterPluginClass::available()
{
    return true;
}
