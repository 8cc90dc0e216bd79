// The host's side of one export: the export sheet's controller, lent to the plug-in for the
// export. A plug-in sends beginProgress, one showProgressForPageNumber per page, then endProgress
// and endExport, also after a cancel or a failure, or the host's sheets stay up.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QObject>
#include <QPageLayout>

namespace ExporterSDK {

class ExportManager
{
public:
    virtual ~ExportManager() = default;

    // The progress sheet replaces the settings sheet.
    virtual void beginProgress() = 0;
    // Updates the time left and the page strip for the page, counts it and handles pending
    // events once, so the progress sheet's Cancel can reach the plug-in.
    virtual void showProgressForPageNumber(int pageNumber) = 0;
    // Closes the progress sheet; the host tears down 0.1 s later.
    virtual void endProgress() = 0;
    // Closes the settings sheet as its Cancel does; the host tears down 0.1 s later.
    virtual void endExport() = 0;
    // The bounds and frame of the document's canvas.
    virtual Rect printBounds() const = 0;
    virtual Rect printFrame() const = 0;
    // The document's print settings.
    virtual QPageLayout printInfo() const = 0;
};

} // namespace ExporterSDK

Q_DECLARE_INTERFACE(ExporterSDK::ExportManager, "org.frambly.nixel.ExportManager/1.0")
