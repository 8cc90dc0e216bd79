// What an export plug-in receives for one page of a comic: an opaque token it hands back to the
// canvas (ExportView::rectForExportPage), which knows where the page is. It has no operations.
#pragma once

#include <QObject>

namespace ExporterSDK {

class ExportPage
{
public:
    virtual ~ExportPage() = default;
};

} // namespace ExporterSDK

Q_DECLARE_INTERFACE(ExporterSDK::ExportPage, "org.frambly.nixel.ExportPage/1.0")
