// The application's font changes: the font dialog and the toolbar's size buttons do not set a
// font themselves; they leave a pending change here and tell their target to change its fonts.
// The target then converts each font it holds through convertFont, so one change applies to
// fonts of different families and sizes alike.
//
// A change from the dialog carries only what the user changed there (family, face, size)
// against the font the dialog was opened with; a size step moves to the next standard size.
//
// Main thread only.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>

#include <functional>

class QFontDialog;
class QWidget;

class FontManager : public QObject
{
    Q_OBJECT

public:
    // The font actions, also the tags of the controls that send modifyFont.
    enum FontAction {
        NoFontChangeAction = 0,
        ViaPanelFontAction = 1,
        AddTraitFontAction = 2,
        SizeUpFontAction = 3,
        SizeDownFontAction = 4,
        HeavierFontAction = 5,
        LighterFontAction = 6,
        RemoveTraitFontAction = 7,
    };
    // What a dialog change touched.
    enum PanelChange { FamilyChanged = 1, FaceChanged = 2, SizeChanged = 4, WholeFontChanged = 8 };

    // Told to convert its fonts now.
    using ChangeFont = std::function<void()>;

    static FontManager& sharedFontManager();

    // The point sizes the size steps move between.
    static const std::vector<float>& standardSizes();
    static float sizeAbove(float size);
    static float sizeBelow(float size);

    // The pending action (NoFontChangeAction until a change comes).
    int currentFontAction() const { return _action; }
    // The font the dialog starts from and compares with.
    QFont selectedFont() const { return _selectedFont; }
    void setSelectedFont(const QFont& font) { _selectedFont = font; }

    // A control's tag: size up or down, heavier or lighter; then the target converts. An
    // unknown tag changes nothing and calls no one.
    void modifyFont(int tag, const ChangeFont& target);
    // The dialog chose the font: what differs from the selected font becomes the pending
    // change, the chosen font the selected one, and the target converts. Nothing differing
    // calls no one.
    void setPanelFont(const QFont& font, const ChangeFont& target);
    // A chooser picked this very font: every font the target converts becomes it (family, face
    // and size), also when it equals the selected font, so that a selection of mixed fonts
    // takes it whole.
    void setPanelFontReplacing(const QFont& font, const ChangeFont& target);
    // The font converted by the pending change; unchanged without one.
    QFont convertFont(const QFont& font) const;

    // Shows the font dialog (not modal) over the window, starting from the font; each choice
    // goes through setPanelFont to the target. One dialog, made on first use.
    QFontDialog* orderFrontFontPanel(QWidget* window, const QFont& font, ChangeFont target);

private:
    int _action = NoFontChangeAction;
    int _panelChanges = 0;
    QFont _panelFont;
    QFont _selectedFont;
    QPointer<QFontDialog> _panel;
    ChangeFont _panelTarget;
};
