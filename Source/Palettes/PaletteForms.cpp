#include "Palettes/PaletteForms.h"

#include "Palettes/PaletteController.h"
#include "Palettes/PaletteManager.h"
#include "Palettes/PaletteView.h"
#include "Kit/DWSeparatorView.h"
#include "Model/StyledObject.h"
#include "Platform/Core/Bundle.h"
#include "Styles/Stylesheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QToolButton>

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

// The style palettes' frame: a separator over a header strip with the fragment's enabled box,
// its title (a button that switches the fragment on and off like the box) and the buttons that
// update the style from the selection or revert the selection to its style. The box and the title
// show "<fragment>_enabled", the buttons are enabled while the selection overrides the fragment.
PaletteFormObjects buildStylePaletteFrame(PaletteController& owner)
{
    PaletteFormObjects objects = buildPaletteFrame(owner);
    auto* header = new QWidget(objects.containerView);
    header->setObjectName(u"controlsView"_s);
    header->resize(kPaletteWidth, kHeaderHeight);
    auto* separator = new DWSeparatorView(header);
    separator->setObjectName(u"separator"_s);
    separator->setGeometry(10, 0, kPaletteWidth - 10, 3);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(14, 3, 4, 0);
    layout->setSpacing(4);
    auto* enabled = new QCheckBox(header);
    enabled->setObjectName(u"enabledBox"_s);
    auto* title = new QPushButton(owner.localizedName(), header);
    title->setObjectName(u"labelButton"_s);
    title->setFlat(true);
    title->setStyleSheet(u"QPushButton { font-weight: bold; text-align: left; border: none; padding: 0; }"_s);
    const Bundle& bundle = Bundle::mainBundle();
    // Small buttons, so that the strip fits the narrow column.
    auto* update = new QToolButton(header);
    update->setText(bundle.localizedStringForKey(u"Update"_s));
    update->setObjectName(u"updateButton"_s);
    update->setToolTip(bundle.localizedStringForKey(u"UpdateFragmentToolTip"_s));
    auto* revert = new QToolButton(header);
    revert->setText(bundle.localizedStringForKey(u"Revert"_s));
    revert->setObjectName(u"revertButton"_s);
    revert->setToolTip(bundle.localizedStringForKey(u"RevertFragmentToolTip"_s));
    layout->addWidget(enabled);
    layout->addWidget(title, 1);
    layout->addWidget(update);
    layout->addWidget(revert);
    objects.controlsView = header;

    const QString fragment = owner.type();
    if (!fragment.isEmpty()) {
        const QString enabledKey = u"%1_enabled"_s.arg(fragment);
        const QString overriddenKey = fragment + kFragmentOverriddenSuffix;
        objects.bindings.push_back({u"enabledBox"_s, u"value"_s, enabledKey});
        // A fragment that cannot be switched off keeps a plain title.
        if (Stylesheet::keysInFragment(fragment).contains(enabledKey)) {
            title->setCheckable(true);
            objects.bindings.push_back({u"labelButton"_s, u"value"_s, enabledKey});
        }
        objects.bindings.push_back({u"revertButton"_s, u"enabled"_s, overriddenKey});
        objects.bindings.push_back({u"updateButton"_s, u"enabled"_s, overriddenKey});
    }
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
