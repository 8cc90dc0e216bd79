#include "Palettes/PaletteForms.h"

#include "Palettes/PaletteView.h"
#include "Platform/Core/Bundle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

const QString PaletteForms::PaletteFrame = u"Palette"_s;
const QString PaletteForms::StylePaletteFrame = u"StylePalette"_s;

namespace {

constexpr int kPaletteWidth = 260;
constexpr int kHeaderHeight = 24;

// The plain frame: a container the form hangs in, no header.
PaletteFormObjects buildPaletteFrame(PaletteController&)
{
    PaletteFormObjects objects;
    objects.containerView = new PaletteView;
    objects.containerView->setObjectName(u"containerView"_s);
    objects.containerView->resize(kPaletteWidth, 0);
    return objects;
}

// The style palettes' frame: a header strip with the fragment's title, its enabled box and the
// buttons that update the style from the selection or revert the selection to its style.
PaletteFormObjects buildStylePaletteFrame(PaletteController& owner)
{
    PaletteFormObjects objects = buildPaletteFrame(owner);
    auto* header = new QWidget(objects.containerView);
    header->setObjectName(u"controlsView"_s);
    header->resize(kPaletteWidth, kHeaderHeight);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(14, 2, 4, 2);
    layout->setSpacing(4);
    auto* enabled = new QCheckBox(header);
    enabled->setObjectName(u"enabledBox"_s);
    auto* title = new QLabel(header);
    title->setObjectName(u"titleLabel"_s);
    const Bundle& bundle = Bundle::mainBundle();
    auto* update = new QPushButton(bundle.localizedStringForKey(u"Update"_s), header);
    update->setObjectName(u"updateButton"_s);
    auto* revert = new QPushButton(bundle.localizedStringForKey(u"Revert"_s), header);
    revert->setObjectName(u"revertButton"_s);
    layout->addWidget(enabled);
    layout->addWidget(title, 1);
    layout->addWidget(update);
    layout->addWidget(revert);
    objects.controlsView = header;
    return objects;
}

QHash<QString, PaletteForms::Builder>& builders()
{
    static QHash<QString, PaletteForms::Builder> table{
        {u"Palette"_s, buildPaletteFrame},
        {u"StylePalette"_s, buildStylePaletteFrame},
    };
    return table;
}

}

void PaletteForms::registerForm(const QString& name, Builder builder)
{
    if (builder)
        builders().insert(name, std::move(builder));
    else
        builders().remove(name);
}

bool PaletteForms::hasForm(const QString& name)
{
    return builders().contains(name);
}

PaletteFormObjects PaletteForms::build(const QString& name, PaletteController& owner)
{
    const auto it = builders().constFind(name);
    if (it == builders().constEnd())
        return {};
    return (*it)(owner);
}
