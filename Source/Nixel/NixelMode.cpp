/*
 * Registers the image-editing filters, the infinite-input maker, the tool panels and the photo
 * editor, once per process.
 */
#include "Nixel/NixelMode.h"

#include "Nixel/DWBulgeDistortion.h"
#include "Nixel/DWDentDistortion.h"
#include "Nixel/DWMirrorFilter.h"
#include "Nixel/DWSqueezeDistortion.h"
#include "Nixel/FilterImage+DWAdditions.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFToolFilterPanel.h"
#include "Nixel/IFToolPaintPanel.h"
#include "Nixel/ImageEditor.h"

#include <QCoreApplication>

#include <mutex>

void NixelMode::startUp()
{
    static std::once_flag once;
    // Threads arriving during the first call wait until it has finished. No step in here may call
    // startUp() again, as re-entering the same flag can deadlock.
    std::call_once(once, [] {
        DWMirrorFilter::registerFilter();
        DWBulgeDistortion::registerFilter();
        DWDentDistortion::registerFilter();
        DWSqueezeDistortion::registerFilter();
        IFElement::setInfiniteInputMaker(&imageWithInfiniteExtent);
        IFToolFilterPanel::registerPanels();
        IFToolPaintPanel::registerPanels();
        ImageEditor::registerEditor();
    });
}
