// The canvas an export plug-in renders pages through. The host makes one for each export; it is
// in no window and the plug-in holds it for the export.
#pragma once

#include "Exporter/SDK/ExportPage.h"
#include "Platform/Geometry/Geometry.h"

#include <QByteArray>
#include <QObject>

namespace ExporterSDK {

class ExportView
{
public:
    virtual ~ExportView() = default;

    // The page's rectangle in the view's coordinates; an empty rectangle for a page the view
    // does not show.
    virtual Rect rectForExportPage(const ExportPage* page) const = 0;
    // A one-page PDF of what the view draws inside the rectangle, drawn as for printing; empty
    // when nothing can be drawn.
    virtual QByteArray dataWithPDFInsideRect(const Rect& rect) = 0;
    virtual void zoomViewByFactor(float factor) = 0;
    // Recomputes the view's bounds from the comic's sheets.
    virtual void adjustBoundsIfNeeded() = 0;
};

} // namespace ExporterSDK

Q_DECLARE_INTERFACE(ExporterSDK::ExportView, "org.frambly.nixel.ExportView/1.0")
