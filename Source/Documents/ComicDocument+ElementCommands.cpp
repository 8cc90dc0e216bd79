// The document's commands on the selected elements: delete, fonts, the selection commands,
// focus, undo and redo, spell checking, the comic's settings dialog, parts of compound elements,
// extras, pictures, z-order, grouping and locking; and the helpers the clipboard, the drops and
// the grouping share (the target container, the enclosing rectangle, taking pictures over).
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWImageRep.h"
#include "Foundation/DWSound.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/EditorServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Part.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/FontManager.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

const QString kDeleteSound = u"delete"_s;
const QString kAddPartSound = u"addpart"_s;
const QString kLockSound = u"lock"_s;
const QString kUnlockSound = u"unlock"_s;
const QString kImageResourceType = u"image"_s;
// The class whose representations are image-editing packages, and their two file URLs.
constexpr char kEditedPictureRepClass[] = "DWNixelImageRep";
// Both are read by name through QObject::property, so a representation without the property yields
// an invalid QVariant, which localPath turns into an empty path. Pasting copies the file behind
// the first, keeping an extra copies the one behind the second.
constexpr char kEditedPictureURLProperty[] = "url";
constexpr char kEditedPictureResultProperty[] = "resultURL";

// Steps of a lettering's size (the editor's changeFontSize).
constexpr int kFontSizeBigger = 3;
constexpr int kFontSizeSmaller = 4;

// The settings dialog's limits.
constexpr int kMinimumDPI = 36;
// The spin boxes clamp to these ranges when formatComic fills them: a comic at 1500 DPI shows as
// 1200, and since okFormatComic compares the shown number with the comic's, OK then writes 1200.
constexpr int kMaximumDPI = 1200;
constexpr double kMinimumGridSpacing = 1.0;
constexpr double kMaximumGridSpacing = 500.0;

// Compares names up the superclass chain, so a subclass of the named class matches too and the
// class itself need not be known at compile time. A null object gives false, because the loop
// starts with no meta-object.
bool inherits(const QObject* object, const char* className)
{
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    return false;
}

// The representation of an edited picture, when the picture is one.
const DWImageRep* editedPictureRep(const Image& image)
{
    // The result is a borrowed pointer. This shared_ptr ends with the function, so a caller may
    // use the representation only while the image still holds the picture, and not after giving
    // the image another one.
    const std::shared_ptr<DWImage> picture = image.image();
    const DWImageRep* rep = picture ? picture->imageRep().get() : nullptr;
    return inherits(rep, kEditedPictureRepClass) ? rep : nullptr;
}

// An invalid variant, an empty URL and a web address all come out as an empty string, which the
// callers read as "no file to copy".
QString localPath(const QVariant& url)
{
    const QUrl u = url.toUrl();
    return u.isLocalFile() ? u.toLocalFile() : QString();
}

// A regular file (a link followed) that reads as a picture.
bool isReadablePictureFile(const QString& path)
{
    // exists() follows links, so a dangling link fails here; resolving the path before isFile()
    // shuts out directories and devices, including those reached through a link.
    const QFileInfo info(path);
    if (!info.exists() || !QFileInfo(info.canonicalFilePath()).isFile())
        return false;
    // The contents decide, not the name: a key file called "photo.png" stays out.
    QImageReader reader(path);
    if (reader.canRead())
        return true;
    // PDF gets its own test because the image reader may have no handler for it. Both the suffix
    // and the first five bytes must agree: "Scan.PDF" starting with "%PDF-1.7" passes, a text file
    // renamed to .pdf does not, and neither does a file shorter than five bytes.
    QFile file(path);
    return info.suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0 && file.open(QIODevice::ReadOnly)
           && file.read(5) == "%PDF-";
}

// Size is left out on purpose of the comparison: 12 and 14 point of the same face count as the
// same name, which is how changeFont tells a pure size change from a change of face.
bool sameFontName(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && a.styleName() == b.styleName() && a.weight() == b.weight()
           && a.italic() == b.italic();
}

// Qt reports a point size of -1 for a font set in pixels, so the pixel size stands in for it.
// changeFont uses the result just to see which of two sizes is larger, not as a measurement.
float pointSize(const QFont& font)
{
    return font.pointSizeF() > 0 ? float(font.pointSizeF()) : float(font.pixelSize());
}

// Undo or redo of the text field that has the focus; false when none has it.
bool undoInFocusedText(bool redo)
{
    // A focused text field answers true even when its own history is empty, so fyUndo and fyRedo
    // don't fall through and change the comic while the user is typing. With no focus widget all
    // three casts give null and the document's undo manager gets its turn.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        redo ? line->redo() : line->undo();
        return true;
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        redo ? text->redo() : text->undo();
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) {
        redo ? plain->redo() : plain->undo();
        return true;
    }
    return false;
}

}

// ---- Editor link: what the commands ask of compound and lettering editors ----

Part* EditorLink::selectedPart(EditorServices& editor)
{
    // Editors of other kinds yield null, the same answer as a compound editor with nothing chosen;
    // addPartToCompoundElement then falls back to the first part.
    if (auto* compound = dynamic_cast<CompoundEditor*>(&editor))
        return compound->selectedPart();
    return nullptr;
}

void EditorLink::setSelectedPart(EditorServices& editor, Part* part)
{
    if (auto* compound = dynamic_cast<CompoundEditor*>(&editor))
        compound->setSelectedPart(part);
}

void EditorLink::changeFontSize(EditorServices& editor, int step)
{
    // The method is found by its normalized signature at run time, so an editor takes part by
    // declaring an invokable or slot changeFontSize(int), and the compiler won't notice a rename.
    // Testing first keeps editors without it from producing a Qt warning.
    if (editor.metaObject()->indexOfMethod("changeFontSize(int)") >= 0)
        QMetaObject::invokeMethod(&editor, "changeFontSize", Q_ARG(int, step));
}

void EditorLink::openInNixel(EditorServices& editor)
{
    // Looked up by name as in changeFontSize: an editor that doesn't offer the method is left
    // alone without a message.
    if (editor.metaObject()->indexOfMethod("openInNixel()") >= 0)
        QMetaObject::invokeMethod(&editor, "openInNixel");
}

// ---- Helpers shared with the clipboard, the drops and grouping ----

ElementContext* ComicDocument::selectedContext()
{
    // The panel test has to come before the container test: a single selected panel is itself the
    // target, while any other single element stands for the container it sits in. With no
    // selection, or several elements, the selected sheet is the answer, and it may be null. The
    // pointer is borrowed, not owned.
    if (_selectedObjects.size() == 1) {
        Element* element = _selectedObjects.front().get();
        if (element->isPanel())
            return static_cast<ElementContext*>(element);
        if (element->context())
            return element->context();
    }
    return selectedSheet().get();
}

Rect ComicDocument::_rectEnclosingElements(const std::vector<std::shared_ptr<Element>>& elements)
{
    // An empty list, or one holding just null entries, returns ZeroRect. The bounds are those of
    // the transformed frames, so a rotated element counts with the room it really takes up.
    Rect bounds = ZeroRect;
    for (const auto& element : elements)
        if (element)
            bounds = UnionRect(bounds, element->boundsOfTransformedFrame());
    return bounds;
}

void ComicDocument::_playNewElementSound(const Element* element)
{
    if (!element)
        return;
    // The sound's name is the element's C++ class name, so renaming a model class also changes
    // which sound is looked up. A class without a sound of its own stays silent.
    const QString name = QString::fromLatin1(element->metaObject()->className());
    if (DWSound::soundNamed(name))
        _playSound(name);
}

// Walks down through containers to the pictures and gives those that come from elsewhere a copy in
// this document: the source file goes to the temporary folder, is registered as a resource, and
// the picture is pointed at the new ID. Each early return leaves the picture with the ID it came
// with.
void ComicDocument::_adjustPastedElementContent(Element* element)
{
    if (!element)
        return;
    if (element->isElementContext()) {
        // Copied: taking a picture over may not change the list, but nothing here relies on it.
        const std::vector<std::shared_ptr<Element>> children = static_cast<ElementContext*>(element)->elements();
        for (const auto& child : children)
            _adjustPastedElementContent(child.get());
        return;
    }
    auto* image = qobject_cast<Image*>(element);
    if (!image)
        return;

    // The source is settled in a fixed order: the edited picture's own file, then the store that
    // knows the image ID, and last the URL the element carries. The first case must win, as an
    // edited picture is a package that the plain-file checks below would refuse.
    QString source;
    bool mayBePackage = false;
    if (const DWImageRep* rep = editedPictureRep(*image)) {
        source = localPath(rep->property(kEditedPictureURLProperty));
        mayBePackage = true;
    } else {
        const QString uuid = image->imageID();
        const std::shared_ptr<ResourcesProvider> provider =
            uuid.isEmpty() ? nullptr
                           : ResourcesManager::sharedResourcesManager().providerForResourceUUID(uuid, kImageResourceType);
        if (provider) {
            // Pictures of this document, and of anything that is not a document, stay as they are.
            if (provider == _allMyImages || !std::dynamic_pointer_cast<DocumentImageStore>(provider))
                return;
            // What remains here is a picture held by another document's store; its file is copied
            // rather than shared.
            source = localPath(ResourcesManager::sharedResourcesManager().resourceURLForResourceUUID(uuid, kImageResourceType));
        } else {
            source = localPath(image->imageURL());
            // A file the element merely names is taken in only when it is a picture: a path to
            // anything else (a key file, a device) must not reach this document or its saves.
            if (!source.isEmpty() && !isReadablePictureFile(source)) {
                logFailure(u"picture not taken over: %1 is not a picture file"_s.arg(source));
                return;
            }
        }
    }
    if (source.isEmpty())
        return;
    // The URL case was checked above, so this matters for a path handed out by a store, whose file
    // may be gone or be a directory. Packages are directories and are let through.
    if (!mayBePackage && !QFileInfo(source).isFile()) {
        logFailure(u"picture not taken over: %1 is not a file"_s.arg(source));
        return;
    }
    const QString copy = _copyFileToTempFolder(source);
    if (copy.isEmpty())
        return;
    // The image gets its new ID last, once the copy exists and is registered, so a failure at
    // either step can't leave it naming a resource that was not added.
    const QString uuid = addImageResource(QUrl::fromLocalFile(copy));
    if (!uuid.isEmpty())
        image->setImageID(uuid);
}

// The caller must have set the element's container beforehand. The element is entered twice, in
// its container and in the comic's own list, and delete_ and ungroup take it out of both in the
// same order; entering it in one alone would leave the two lists disagreeing.
void ComicDocument::_addElement(const std::shared_ptr<Element>& element)
{
    if (!element || !_comic)
        return;
    ElementContext* context = element->context();
    if (!context) {
        logFailure(u"element not added: it has no container"_s);
        return;
    }
    // The sheet is brought up before the element goes in, so the addition happens on the sheet
    // being shown.
    if (Sheet* sheet = context->sheet())
        selectSheet(sheet);
    context->addElement(element);
    _comic->addElement(element);
    _playNewElementSound(element.get());
}

// The order comes from the container, not from the clicks: with A, B, C in the container and C
// then A selected, the result is A, C. Selected elements that selectedContext() doesn't list drop
// out, so the result can be shorter than the selection.
std::vector<std::shared_ptr<Element>> ComicDocument::_selectedElementsInContextOrder()
{
    std::vector<std::shared_ptr<Element>> result;
    ElementContext* context = selectedContext();
    if (!context)
        return result;
    std::unordered_set<const Element*> selected;
    for (const auto& element : _selectedObjects)
        selected.insert(element.get());
    for (const auto& element : context->elements())
        if (selected.contains(element.get()))
            result.push_back(element);
    return result;
}

// ---- Delete ----

void ComicDocument::delete_()
{
    if (!_comic) {
        _playSound(kDeleteSound);
        return;
    }
    const BoundsHold hold(*this);
    // The selection shrinks as elements go: work from a copy.
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    // Splits the selection into what goes and what is locked. The set is also what the container
    // check below consults, so it must be complete before the first removal.
    std::unordered_set<const Element*> deleting;
    std::vector<const Element*> kept;
    for (const auto& element : selected) {
        if (element->locked())
            kept.push_back(element.get());
        else
            deleting.insert(element.get());
    }
    // What goes leaves the selection in one change rather than one change per element; the
    // locked elements stay selected, as they would one by one.
    if (!deleting.empty())
        _selectElementsInList(kept);
    for (const auto& element : selected) {
        if (!deleting.contains(element.get()))
            continue;
        // An element inside a container that goes too leaves with its container; removing it
        // on its own as well would take it out of a container no longer in the comic.
        bool goesWithContainer = false;
        // Climbs from the element's container to the sheet. With a panel and a balloon inside it
        // both selected, the balloon finds the panel in the set and is skipped. If the panel is
        // locked it isn't in the set, so the balloon is removed on its own.
        for (ElementContext* up = element->context(); up && !up->isSheet(); up = up->context())
            if (deleting.contains(up)) {
                goesWithContainer = true;
                break;
            }
        if (goesWithContainer || _comic->indexOfElement(element.get()) < 0)
            continue;
        // Container first, then the comic. The copied selection holds a shared_ptr to the element,
        // which keeps it alive between the two calls.
        if (ElementContext* context = element->context())
            context->deleteElement(element.get());
        _comic->deleteElement(element.get());
    }
    _playSound(kDeleteSound);
}

// ---- Fonts ----

void ComicDocument::changeFont()
{
    const FontManager& fonts = FontManager::sharedFontManager();
    // Works on a copy, so a selection change set off by one of the calls can't invalidate the
    // loop. The commands further down do the same.
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected) {
        const QVariant value = element->valueForKey(StyleFontFont);
        // Elements without a font (pictures, panels) have nothing to convert.
        if (!value.canConvert<QFont>() || value.typeId() != QMetaType::QFont)
            continue;
        const QFont oldFont = value.value<QFont>();
        const QFont newFont = fonts.convertFont(oldFont);
        element->setValueForKey(QVariant::fromValue(newFont), StyleFontFont);
        // A caption grows with its text instead of cutting it off.
        if (auto* caption = dynamic_cast<Caption*>(element.get()))
            caption->growToFitText();
        // From here on it concerns lettering whose size alone changed; a new face has been dealt
        // with by setting the font above.
        if (!element->isLettering() || !sameFontName(oldFont, newFont))
            continue;
        const float oldSize = pointSize(oldFont);
        const float newSize = pointSize(newFont);
        if (oldSize == newSize)
            continue;
        // The editor is told a direction, not a size: going from 12 to 14 sends kFontSizeBigger,
        // from 14 to 12 kFontSizeSmaller. Without an editor the font set above is the whole
        // change.
        if (const auto editor = element->editor())
            _editorLink->changeFontSize(*editor, oldSize > newSize ? kFontSizeSmaller : kFontSizeBigger);
    }
}

void ComicDocument::toolbarBigger()
{
    // changeFont goes in as the callback and converts through this same shared manager, so each
    // selected element is enlarged from its own font rather than set to a common size.
    FontManager::sharedFontManager().modifyFont(FontManager::SizeUpFontAction, [this] { changeFont(); });
}

void ComicDocument::toolbarSmaller()
{
    FontManager::sharedFontManager().modifyFont(FontManager::SizeDownFontAction, [this] { changeFont(); });
}

// ---- Selection commands ----

void ComicDocument::_selectElementsInList(const std::vector<const Element*>& elements)
{
    // The state is read before anything changes, since the select call below alters the selection
    // the machine would be asked about.
    const int state = _currentState();
    const std::unordered_set<const Element*> wanted(elements.begin(), elements.end());
    // One pass over the list, contiguous rows as one range.
    QItemSelection selection;
    const std::vector<Object*>& rows = _elementsList->objects();
    int start = -1;
    // Runs one row past the end so that a range reaching the last row is closed too. With rows 1,
    // 2 and 4 wanted out of five, row 3 closes the range 1 to 2 and the extra row 5 closes 4 to 4.
    for (int row = 0; row <= int(rows.size()); ++row) {
        // The bound is tested first, so the extra row is not used as an index. The cast relies on
        // the list model holding elements and nothing else.
        const bool in = row < int(rows.size()) && wanted.contains(static_cast<const Element*>(rows[size_t(row)]));
        if (in && start < 0)
            start = row;
        if (!in && start >= 0) {
            selection.select(_elementsList->index(start), _elementsList->index(row - 1));
            start = -1;
        }
    }
    // Reached for an empty list, as when delete_ finds nothing locked, and also when none of the
    // wanted elements is in the list model.
    if (selection.isEmpty()) {
        _changeFromState(state, 0, nullptr);
        return;
    }
    if (state == 2)
        _endEditing();
    _elementsController->select(selection, QItemSelectionModel::ClearAndSelect);
    // Read after select(), so this depends on the controller having updated _selectedObjects by
    // the time the call returns.
    if (_selectedObjects.size() == 1) {
        _changeFromState(state == 1 ? 1 : 0, 1, _selectedObjects.front().get());
        return;
    }
    // The controller holds the new selection already: the machine goes to many over it.
    if (state == 1)
        _endEditing();
    // Starts from 0 instead of the real state, because the controller has already replaced the old
    // selection; that is why the editing belonging to state 1 is ended by hand just before.
    _changeFromState(0, 3, nullptr);
}

void ComicDocument::selectAllInDocument()
{
    if (!_comic)
        return;
    // Elements directly inside a panel are left out while the panel itself is taken: a sheet with
    // a caption and a panel holding two balloons gives two selected elements, not four.
    std::vector<const Element*> elements;
    elements.reserve(_comic->elements().size());
    for (const auto& element : _comic->elements())
        if (const ElementContext* context = element->context(); !context || !context->isPanel())
            elements.push_back(element.get());
    _selectElementsInList(elements);
}

void ComicDocument::selectAll()
{
    if (!_comic)
        return;
    // The first selected element decides: with a balloon in a panel selected, everything in that
    // panel becomes selected, and with no selection everything on the current sheet. The
    // shared_ptr to the sheet stays in scope because container may point into it.
    ElementContext* container = nullptr;
    if (!_selectedObjects.empty())
        container = _selectedObjects.front()->context();
    const std::shared_ptr<Sheet> sheet = container ? nullptr : selectedSheet();
    if (!container)
        container = sheet.get();
    if (!container)
        return;
    std::vector<const Element*> elements;
    for (const auto& element : container->elements())
        elements.push_back(element.get());
    _selectElementsInList(elements);
}

void ComicDocument::focus()
{
    setFocusMode(!_focusMode);
}

void ComicDocument::unfocus()
{
    setFocusMode(false);
}

void ComicDocument::fyUndo()
{
    if (undoInFocusedText(false))
        return;
    if (UndoManager* undo = undoManager(); undo && undo->canUndo())
        undo->undo();
}

void ComicDocument::fyRedo()
{
    if (undoInFocusedText(true))
        return;
    if (UndoManager* undo = undoManager(); undo && undo->canRedo())
        undo->redo();
}

void ComicDocument::toggleContinuousSpellChecking()
{
    if (const std::shared_ptr<ViewSettings> settings = viewSettings())
        settings->setCheckSpelling(!settings->checkSpelling());
}

// ---- The comic's settings ----

void ComicDocument::formatComic(QWidget* window)
{
    if (!_comic)
        return;
    // The dialog is built once and kept. Its fields are filled again from the comic on each call,
    // so values left over from a cancelled visit don't reappear.
    if (!_formatComicWindow) {
        auto* dialog = new QDialog(window ? window : _comicView ? _comicView->window() : nullptr);
        dialog->setObjectName(u"FormatComic"_s);
        dialog->setWindowTitle(LocalizedString(u"FormatComicTitle"_s));
        auto* form = new QFormLayout(dialog);
        auto* dpi = new QSpinBox(dialog);
        // The object names are the link to the code that fills and reads the fields. findChild
        // returns null for a name that doesn't match and its result is used unchecked, so a name
        // must be changed in all places together.
        dpi->setObjectName(u"effectiveDPI"_s);
        dpi->setRange(kMinimumDPI, kMaximumDPI);
        auto* grid = new QDoubleSpinBox(dialog);
        grid->setObjectName(u"gridSpacingInterval"_s);
        grid->setRange(kMinimumGridSpacing, kMaximumGridSpacing);
        grid->setDecimals(1);
        auto* pageSetup = new QCheckBox(LocalizedString(u"FormatComicUsePageSetup"_s), dialog);
        pageSetup->setObjectName(u"usePageSetup"_s);
        auto* spelling = new QCheckBox(LocalizedString(u"FormatComicCheckSpelling"_s), dialog);
        spelling->setObjectName(u"checkSpelling"_s);
        form->addRow(LocalizedString(u"FormatComicDPI"_s), dpi);
        form->addRow(LocalizedString(u"FormatComicGridSpacing"_s), grid);
        form->addRow(pageSetup);
        form->addRow(spelling);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        form->addRow(buttons);
        // OK goes to okFormatComic instead of the dialog's accept, so the values are written
        // before the dialog closes; Cancel closes it without touching the comic.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { okFormatComic(); });
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        dialog->setWindowModality(Qt::WindowModal);
        _formatComicWindow = dialog;
    }
    QDialog* dialog = _formatComicWindow;
    // A comic may have no view settings. The grid then shows 18.0 and spelling is unchecked, and
    // okFormatComic leaves both unwritten.
    const std::shared_ptr<ViewSettings> settings = _comic->viewSettings();
    dialog->findChild<QSpinBox*>(u"effectiveDPI"_s)->setValue(_comic->effectiveDPI());
    dialog->findChild<QCheckBox*>(u"usePageSetup"_s)->setChecked(_comic->usePageSetup());
    dialog->findChild<QDoubleSpinBox*>(u"gridSpacingInterval"_s)
        ->setValue(settings ? settings->gridSpacingInterval() : 18.0);
    dialog->findChild<QCheckBox*>(u"checkSpelling"_s)->setChecked(settings && settings->checkSpelling());
    // open() returns at once, so the answer arrives later through okFormatComic, which therefore
    // checks again that there is a comic.
    dialog->open();
}

void ComicDocument::okFormatComic()
{
    QDialog* dialog = _formatComicWindow;
    if (!dialog)
        return;
    if (_comic) {
        // Each setter is called just for a value that differs from the current one, so pressing OK
        // on unchanged fields doesn't count as an edit of them.
        const int dpi = dialog->findChild<QSpinBox*>(u"effectiveDPI"_s)->value();
        if (dpi != _comic->effectiveDPI())
            _comic->setEffectiveDPI(dpi);
        const bool pageSetup = dialog->findChild<QCheckBox*>(u"usePageSetup"_s)->isChecked();
        if (pageSetup != _comic->usePageSetup())
            _comic->setUsePageSetup(pageSetup);
        if (const std::shared_ptr<ViewSettings> settings = _comic->viewSettings()) {
            const float spacing = float(dialog->findChild<QDoubleSpinBox*>(u"gridSpacingInterval"_s)->value());
            if (spacing != settings->gridSpacingInterval())
                settings->setGridSpacingInterval(spacing);
            const bool spelling = dialog->findChild<QCheckBox*>(u"checkSpelling"_s)->isChecked();
            if (spelling != settings->checkSpelling())
                settings->setCheckSpelling(spelling);
        }
    }
    dialog->done(QDialog::Accepted);
    dialog->hide();
}

// ---- Compound elements, extras, pictures ----

void ComicDocument::addPartToCompoundElement(Element* element)
{
    // The selection outranks the argument, which is used when nothing is selected.
    Element* first = _selectedObjects.empty() ? element : _selectedObjects.front().get();
    auto* compound = qobject_cast<CompoundElement*>(first);
    if (!compound || compound->parts().empty())
        return;
    const std::shared_ptr<EditorServices> editor = compound->editor();
    Part* chosen = editor ? _editorLink->selectedPart(*editor) : nullptr;
    // Matching the editor's raw pointer against the element's parts yields the owning pointer and
    // also proves the part belongs to this element. No match, or no choice, means the first part
    // is copied.
    std::shared_ptr<Part> part;
    for (const auto& candidate : compound->parts())
        if (candidate.get() == chosen)
            part = candidate;
    if (!part)
        part = compound->parts().front();
    if (!compound->allowsPartToBeCopied(part.get()))
        return;
    const std::shared_ptr<Part> copy = part->copy();
    if (!copy)
        return;
    // The copy gets its place before it is added, so it doesn't first appear on top of the part it
    // came from.
    copy->setFrameOrigin(compound->findDistinctDropPointNearPart(copy.get()));
    if (editor)
        _editorLink->setSelectedPart(*editor, nullptr);
    compound->addPart(copy);
    _playSound(kAddPartSound);
}

void ComicDocument::addElementToExtras()
{
    if (!_comic)
        return;
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected) {
        const std::shared_ptr<Element> copy = copyObjectByArchiving(*element);
        if (!copy) {
            logFailure(u"element not kept as an extra: it cannot be copied"_s);
            continue;
        }
        // An edited picture is kept as a plain picture of the edit's result.
        if (auto* image = qobject_cast<Image*>(copy.get()))
            if (const DWImageRep* rep = editedPictureRep(*qobject_cast<Image*>(element.get()))) {
                // The original is asked for its representation, not the archived copy. Each step
                // passes an empty string on to the next, so if the result file is missing or can't
                // be copied, the extra is still kept, with the ID it was copied with.
                const QString result = localPath(rep->property(kEditedPictureResultProperty));
                const QString file = result.isEmpty() ? QString() : _copyFileToTempFolder(result);
                const QString uuid = file.isEmpty() ? QString() : addImageResource(QUrl::fromLocalFile(file));
                if (!uuid.isEmpty())
                    image->setImageID(uuid);
            }
        _comic->addExtra(copy);
    }
}

void ComicDocument::resetElementsToOriginalSize()
{
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected)
        if (auto* image = qobject_cast<Image*>(element.get()))
            image->returnToOriginalSize();
}

void ComicDocument::resetElementsToOriginalAspectRatio()
{
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected)
        if (auto* image = qobject_cast<Image*>(element.get()))
            image->returnToOriginalAspectRatio();
}

void ComicDocument::editImageInNixel()
{
    if (_selectedObjects.size() != 1 || !_selectedObjects.front()->isImage())
        return;
    if (const auto editor = _selectedObjects.front()->editor())
        _editorLink->openInNixel(*editor);
}

// ---- Z-order ----

namespace {

// Locked elements, and those without a container, are passed over. Each element is moved within
// its own container, so a selection spread over several containers works too.
template <class Move>
void moveUnlocked(const std::vector<std::shared_ptr<Element>>& selected, Move move)
{
    for (const auto& element : selected)
        if (!element->locked())
            if (ElementContext* context = element->context())
                move(*context, element.get());
}

}

void ComicDocument::bringForward()
{
    // std::vector(...) here makes a plain copy of the selection, which lives until the call ends,
    // so reordering can't disturb the loop.
    moveUnlocked(std::vector(_selectedObjects), [](ElementContext& c, Element* e) { c.bringElementForward(e); });
}

void ComicDocument::bringToFront()
{
    // Elements are moved one after another in selection order, so among those sharing a container
    // the one handled last ends up in front.
    moveUnlocked(std::vector(_selectedObjects), [](ElementContext& c, Element* e) { c.bringElementToFront(e); });
}

void ComicDocument::sendBackward()
{
    moveUnlocked(std::vector(_selectedObjects), [](ElementContext& c, Element* e) { c.sendElementBackward(e); });
}

void ComicDocument::sendToBack()
{
    moveUnlocked(std::vector(_selectedObjects), [](ElementContext& c, Element* e) { c.sendElementToBack(e); });
}

// ---- Groups and locks ----

void ComicDocument::group()
{
    if (!_comic || !selectionCanBeGrouped())
        return;
    const BoundsHold hold(*this);
    // Taken in container order so that the group receives its members as they are stacked, not as
    // they were clicked.
    const std::vector<std::shared_ptr<Element>> members = _selectedElementsInContextOrder();
    ElementContext* context = selectedContext();
    // Counted again after the filtering: members that selectedContext() doesn't list are gone by
    // now, and a group of one is not made.
    if (members.size() < 2 || !context)
        return;
    const Rect frame = _rectEnclosingElements(members);
    const std::shared_ptr<StyleDef> style =
        _comic->stylesheet() ? _comic->stylesheet()->styleWithName(StyleNameDefault, u"GroupElement"_s) : nullptr;
    // The group is given its container here, which _addElement requires. The style is null when
    // the comic has no stylesheet.
    const auto groupElement = makeModelObject<GroupElement>(_comic.get(), frame, context, style, members);
    _addElement(groupElement);
}

void ComicDocument::ungroup()
{
    if (!_comic || _selectedObjects.empty())
        return;
    const BoundsHold hold(*this);
    // Just the first selected element is ungrouped. This shared_ptr keeps the group alive after
    // its container and the comic have let go of it, while the raw pointer below is still in use.
    const std::shared_ptr<Element> first = _selectedObjects.front();
    auto* groupElement = qobject_cast<GroupElement*>(first.get());
    if (!groupElement || groupElement->locked())
        return;
    // The members are released while the group still has its container and its place in the comic;
    // removing the group first would take that away.
    groupElement->ungroup();
    if (ElementContext* context = groupElement->context())
        context->deleteElement(groupElement);
    _comic->deleteElement(groupElement);
    _adjustViewBounds();
}

void ComicDocument::lock()
{
    // The flag set here is what makes delete_, ungroup and the z-order commands pass an element
    // over; the font and picture commands in this document don't look at it.
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected)
        element->setLocked(true);
    _playSound(kLockSound);
}

void ComicDocument::unlock()
{
    const std::vector<std::shared_ptr<Element>> selected = _selectedObjects;
    for (const auto& element : selected)
        element->setLocked(false);
    _playSound(kUnlockSound);
}
