// The comic as an export plug-in sees it: its page geometry and its pages in reading order.
// Page n of an export (1-based) is exportPages()[n - 1].
#pragma once

#include "Exporter/SDK/ExportPage.h"
#include "Platform/Geometry/Geometry.h"

#include <QObject>

#include <vector>

namespace ExporterSDK {

class ExportComic
{
public:
    virtual ~ExportComic() = default;

    // The margins of the comic's page settings, in points.
    virtual float bottomMargin() const = 0;
    virtual float topMargin() const = 0;
    virtual float rightMargin() const = 0;
    virtual float leftMargin() const = 0;
    virtual Size pageSize() const = 0;
    // For each sheet in order, its left page and then, for a two-page spread, its right page.
    // The pages stay the comic's; they live as long as the comic keeps the sheet.
    virtual std::vector<ExportPage*> exportPages() const = 0;
    virtual unsigned countOfPages() const = 0;
    // The page settings' orientation.
    virtual unsigned orientation() const = 0;
};

} // namespace ExporterSDK

Q_DECLARE_INTERFACE(ExporterSDK::ExportComic, "org.frambly.nixel.ExportComic/1.0")
