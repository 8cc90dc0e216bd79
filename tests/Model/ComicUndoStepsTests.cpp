// Undo taken one step at a time: after every undo and every redo the comic's XML is the one the
// user had at that point, byte for byte, whatever the edits were.
#include "ComicTestSupport.h"

#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Panel.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

// The first line where two XML texts differ, for a readable failure.
std::string firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> a = expected.split('\n');
    const QList<QByteArray> b = actual.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray left = a.value(i), right = b.value(i);
        if (left != right)
            return "line " + std::to_string(i + 1) + ":\n  expected " + left.trimmed().toStdString() + "\n  actual   "
                   + right.trimmed().toStdString();
    }
    return "no line differs";
}

// The XML states a user went through, and where undo and redo stand among them.
class RecordedSession
{
public:
    explicit RecordedSession(ComicFixture& f) : _f(f)
    {
        // Drops the undo steps of the setup, so that state 0 is the comic as the test prepared it
        // and undo can't go behind it.
        _f.forgetUndo();
        _states = {_f.xml()};
        _made = {"the start"};
    }

    // After one user edit (one event): it made exactly one undo step, or changed nothing.
    bool edited(const std::string& what)
    {
        // Read before settling, because the open event becomes a step only in settle(). The
        // difference is what this edit added to the stack.
        const int before = _f.document.undo.undoCount();
        _f.settle();
        const int steps = _f.document.undo.undoCount() - before;
        const QByteArray now = _f.xml();
        // An edit without effect, such as setting a value that is already there, is accepted only
        // if the XML is still that of the current state. Nothing is recorded, and the states ahead
        // stay available for redo.
        if (steps == 0) {
            if (now != _states[_at])
                return fail(what + " changed the comic without an undo step", _states[_at], now);
            return true;
        }
        if (steps != 1)
            return fail(what + " made " + std::to_string(steps) + " undo steps", _states[_at], now);
        // A new edit after undos ends the old future, as it does in the undo manager. With states
        // 0 to 5 and _at at 3, states 4 and 5 are cut off and the new one becomes state 4.
        _states.resize(_at + 1);
        _states.push_back(now);
        _made.resize(_at + 1);
        _made.push_back(where + " (" + what + ")");
        ++_at;
        return true;
    }
    bool undo()
    {
        // Having nothing to undo is no failure: the position stays and the caller goes on. A
        // random session can therefore ask for undo at any time.
        if (!_f.document.undo.canUndo())
            return true;
        _f.document.undo.undo();
        _f.settle();
        // Moves first and then compares, so the edit just undone is the one after the new
        // position. That is the name used in the message.
        --_at;
        return matches("undo of " + _made[_at + 1]);
    }
    bool redo()
    {
        if (!_f.document.undo.canRedo())
            return true;
        _f.document.undo.redo();
        _f.settle();
        ++_at;
        return matches("redo of " + _made[_at]);
    }

    std::string where;  // the seed and step, for the failure message

private:
    bool matches(const std::string& what)
    {
        const QByteArray now = _f.xml();
        // An index outside the list is a failure too: going back from 0 wraps the unsigned _at to
        // its largest value. The message then shows the last recorded state instead of reading
        // past the end.
        if (_at >= _states.size() || now != _states[_at])
            return fail(what + " did not give the recorded state " + std::to_string(_at), _states.at(std::min(_at, _states.size() - 1)), now);
        return true;
    }
    bool fail(const std::string& message, const QByteArray& expected, const QByteArray& actual)
    {
        // ADD_FAILURE records the failure but doesn't leave the function. The false returned here
        // lets the test stop at the first wrong state.
        ADD_FAILURE() << where << ": " << message << "\n" << firstDifference(expected, actual);
        return false;
    }

    ComicFixture& _f;
    // Runs parallel to _made: entry i of both belongs to the same state, so they are cut and
    // extended together.
    std::vector<QByteArray> _states;
    std::vector<std::string> _made;  // what made each state
    // Index of the state the comic is in now. States below it are reached by undo, those above it
    // by redo.
    size_t _at = 0;
};

std::shared_ptr<StyleDef> defaultStyle(Comic& comic, const QString& type)
{
    return comic.stylesheet()->styleWithName(StyleNameDefault, type);
}

// A second style for each type, so that styles can be replaced and one may be used by nobody.
void addAlternativeStyles(Comic& comic)
{
    for (const QString& type : Comic::defaultStyleTypes()) {
        // Takes a newly made default style and changes its name and stroke width, so the default
        // already in the stylesheet keeps its values.
        auto style = Stylesheet::defaultStyleForType(type);
        style->setName(u"Other"_s);
        style->setFloatValue(4, StyleStrokeWidth);
        comic.stylesheet()->addStyle(style, type);
    }
}

// Makes an element but enters it nowhere; the caller adds it to its context and to the comic.
std::shared_ptr<Element> makeElement(Comic& comic, int kind, const Rect& frame, ElementContext* context)
{
    // Skips the first default type and goes round the next six: kind 1 takes entry 2, a caption,
    // and kind 7 gives the same again. A type without a branch below becomes a plain element with
    // the default image style.
    const QString type = Comic::defaultStyleTypes()[qsizetype(1 + kind % 6)];
    const std::shared_ptr<StyleDef> style = defaultStyle(comic, type);
    const AttributedString text(u"WORDS"_s);
    std::shared_ptr<Element> element;
    if (type == u"Balloon"_s)
        element = makeModelObject<Balloon>(frame, text, context, style);
    else if (type == u"Caption"_s)
        element = makeModelObject<Caption>(frame, text, context, style);
    else if (type == u"Image"_s)
        element = makeModelObject<Image>(frame, context, style);
    else if (type == u"Lettering"_s)
        element = makeModelObject<Lettering>(frame, text, context, style);
    else if (type == u"Panel"_s)
        element = makeModelObject<Panel>(frame, context, style);
    else
        element = makeModelObject<Element>(frame, context, defaultStyle(comic, u"Image"_s));
    element->setInitialized(true);
    return element;
}

// Elements directly on a sheet: the ones a user can group, delete and reorder.
std::vector<std::shared_ptr<Element>> topLevel(Comic& comic)
{
    // Keeps the comic's order and leaves out elements whose context is not a sheet, such as the
    // members of a group.
    std::vector<std::shared_ptr<Element>> found;
    for (const std::shared_ptr<Element>& element : comic.elements())
        if (element->context() && element->context()->isSheet())
            found.push_back(element);
    return found;
}

}

// A caption with its own stroke width keeps it through an edit of its style to that width, and
// undo goes back through each state.
TEST(ComicUndoSteps, AnOwnValueSurvivesAStyleEditToTheSameValue)
{
    ComicFixture f;
    auto sheet = f.insertSheet(0);
    auto caption = makeElement(*f.comic, 1, Rect(10, 10, 120, 60), sheet.get());
    ASSERT_TRUE(dynamic_cast<Caption*>(caption.get()));
    sheet->addElement(caption);
    f.comic->addElement(caption);
    const auto style = caption->style();
    // Set before the session begins, so width 1 belongs to state 0 and is what the last undo has
    // to bring back.
    style->setFloatValue(1, StyleStrokeWidth);
    RecordedSession session(f);
    session.where = "caption";

    caption->setFloatValue(5, StyleStrokeWidth);
    ASSERT_TRUE(session.edited("own width"));
    // The style now equals the caption's own value. An implementation that drops own values equal
    // to the style's would lose the 5 here.
    style->setFloatValue(5, StyleStrokeWidth);
    ASSERT_TRUE(session.edited("style width"));
    EXPECT_TRUE(caption->isKeyOverridden(StyleStrokeWidth));
    // This shows the difference: a caption that had lost its own value would follow the style to 2
    // instead of staying at 5.
    style->setFloatValue(2, StyleStrokeWidth);
    ASSERT_TRUE(session.edited("style width again"));
    EXPECT_EQ(caption->floatValueForKey(StyleStrokeWidth), 5.0f);

    // As caption and style widths, the states are 1/1, 5/1, 5/5 and 5/2. Three undos walk back to
    // the first, where the caption takes its width from the style again.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(session.undo());
    EXPECT_EQ(caption->floatValueForKey(StyleStrokeWidth), 1.0f);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(session.redo());
}

// What the comic records around styles: a style nobody uses, a key the object's style lacks,
// and the stored frames of a resized group.
TEST(ComicUndoSteps, StyleEditsAndOwnValuesAreEachOneStep)
{
    ComicFixture f;
    addAlternativeStyles(*f.comic);
    auto sheet = f.insertSheet(0);
    auto photo = makeElement(*f.comic, 3, Rect(10, 10, 100, 80), sheet.get());
    auto panel = makeElement(*f.comic, 5, Rect(150, 10, 100, 80), sheet.get());
    // The members have to be on the sheet and in the comic before the group is built from them.
    for (const auto& element : {photo, panel}) {
        sheet->addElement(element);
        f.comic->addElement(element);
    }
    // The edits below depend on this: each sets a key that the style of its object lacks. If the
    // default styles gained these keys, the test would no longer cover that case.
    ASSERT_FALSE(photo->hasStyleKey(StyleFillColor));
    ASSERT_FALSE(panel->hasStyleKey(StyleTextMargin));
    auto group = makeModelObject<GroupElement>(f.comic.get(), Rect(0, 0, 400, 400), sheet.get(),
                                               defaultStyle(*f.comic, u"GroupElement"_s),
                                               std::vector<std::shared_ptr<Element>>{photo, panel});
    sheet->addElement(group);
    f.comic->addElement(group);
    RecordedSession session(f);
    session.where = "styles";

    defaultStyle(*f.comic, u"Balloon"_s)->setFloatValue(7, StyleStrokeWidth);  // no balloon anywhere
    ASSERT_TRUE(session.edited("unused style"));
    // edited() also accepts an edit that changes nothing, so this makes sure that a step was
    // really recorded for the unused style.
    EXPECT_TRUE(f.document.undo.canUndo());
    photo->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);
    ASSERT_TRUE(session.edited("fill colour of a photo"));
    panel->setFloatValue(12, StyleTextMargin);
    ASSERT_TRUE(session.edited("text margin of a panel"));
    // Fractional sizes make scaling inexact in float arithmetic. Undo can't rely on scaling back
    // to get the same bytes; the earlier frames have to be restored as they were.
    group->setFrame(Rect(group->frame().origin, Size(297.4f, 133.3f)));
    ASSERT_TRUE(session.edited("group resize"));
    group->setFrame(Rect(group->frame().origin, Size(31.7f, 77.9f)));
    ASSERT_TRUE(session.edited("group resize again"));

    // Goes back to the start and then forward to the last resize, with the XML compared at each
    // step.
    while (f.document.undo.canUndo())
        ASSERT_TRUE(session.undo());
    while (f.document.undo.canRedo())
        ASSERT_TRUE(session.redo());
}

// Hundreds of seeded random edits of every kind, with undos and redos among them; every state
// is checked against the one recorded when the user was there.
TEST(ComicUndoSteps, EveryStateOfARandomSessionComesBack)
{
    // Each seed gets a new comic and a new generator, so a failure can be repeated from the seed
    // and step in its message.
    for (unsigned seed : {3u, 11u, 130u, 2027u}) {
        ComicFixture f;
        addAlternativeStyles(*f.comic);
        std::mt19937 random(seed);
        // Gives 0 to n - 1. For an empty range it gives 0 without drawing a number, so callers
        // still have to check for an empty list before they index it.
        auto pick = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
        for (int i = 0; i < 2; ++i) {
            auto sheet = f.insertSheet(i);
            for (int j = 0; j < 4; ++j) {
                // Kinds run from 0 to 7 over the two sheets, so each of the six kinds is there at
                // the start and the first two appear twice.
                auto element = makeElement(*f.comic, i * 4 + j, Rect(float(15 * j), float(25 * j), 80, 60), sheet.get());
                sheet->addElement(element);
                f.comic->addElement(element);
            }
        }
        const std::vector<QVariant> colors = {QVariant::fromValue(Color::whiteColor()),
                                              QVariant::fromValue(Color::redColor()),
                                              QVariant::fromValue(Color::blueColor())};
        // A mix of keys on purpose: some styles lack some of them, as images lack the fill colour
        // and panels the text margin.
        const QStringList ownKeys = {StyleFillColor, StyleStrokeWidth, StyleTextMargin, StyleShadowEnabled,
                                     StyleCompositeOpacity};
        // The return type is spelled out because the branches return different types. The ranges
        // are small, opacity 0 to 0.75 in quarters and widths 1 to 6, so an edit often meets a
        // value that is already set or equal to the style's.
        auto valueFor = [&](const QString& key) -> QVariant {
            if (key == StyleFillColor)
                return colors[size_t(pick(3))];
            if (key == StyleShadowEnabled)
                return bool(pick(2));
            if (key == StyleCompositeOpacity)
                return float(pick(4)) / 4.0f;
            return float(1 + pick(6));
        };
        // Follows the list without a check, so it may be called only for a type that has styles in
        // the stylesheet.
        auto anyStyle = [&](const QString& type) {
            const StyleList* list = f.comic->stylesheet()->stylesForType(type);
            return (*list)[size_t(pick(int(list->size())))];
        };

        RecordedSession session(f);
        for (int step = 0; step < 300; ++step) {
            std::ostringstream where;
            where << "seed " << seed << ", step " << step;
            session.where = where.str();
            // These are copies, not references: the edits below change the comic's lists, and the
            // shared pointers keep a deleted object alive until the step is over.
            const std::vector<std::shared_ptr<Element>> all = f.comic->elements();
            const std::vector<std::shared_ptr<Element>> tops = topLevel(*f.comic);
            const std::vector<std::shared_ptr<Sheet>> sheets = f.comic->sheets();
            // May be a member of a group, while the next pick is limited to elements directly on a
            // sheet. Either is null if there is nothing to pick from; the edit is then skipped and
            // edited() checks that nothing changed.
            const std::shared_ptr<Element> element = all.empty() ? nullptr : all[size_t(pick(int(all.size())))];
            const std::shared_ptr<Element> top = tops.empty() ? nullptr : tops[size_t(pick(int(tops.size())))];
            std::string what;
            bool ok = true;
            // Own values and style values have two of the 22 cases each, so they come up twice as
            // often as the others.
            switch (pick(22)) {
            case 0:
                what = "move";
                if (element)
                    element->setFrame(Rect(float(pick(300)), float(pick(300)), element->frame().size.width,
                                           element->frame().size.height));
                break;
            case 1:
                what = "resize";
                // Starts at 10, so no side gets to zero, and goes up to about 301 by 432. The odd
                // divisors give fractions that test exact restoring, above all when the element is
                // a group.
                if (element)
                    element->setFrame(Rect(element->frame().origin,
                                           Size(10.0f + float(pick(3000)) / 10.3f, 10.0f + float(pick(3000)) / 7.1f)));
                break;
            case 2:
                what = "turn";
                if (element)
                    element->setAngle(float(pick(360)));
                break;
            case 3:
                what = "lock";
                if (element)
                    element->setLocked(!element->locked());
                break;
            case 4:
            case 5: {
                // An own value of a key the style may or may not have.
                const QString key = ownKeys[pick(int(ownKeys.size()))];
                what = "own " + key.toStdString();
                if (element)
                    element->setValueForKey(valueFor(key), key);
                break;
            }
            case 6: {
                // Back to the style's value: the own value goes.
                const QString key = ownKeys[pick(int(ownKeys.size()))];
                what = "reset " + key.toStdString();
                // A key the style lacks has no style value to go back to, so it is skipped.
                if (element && element->hasStyleKey(key))
                    element->setValueForKey(element->style()->valueForKey(key), key);
                break;
            }
            case 7:
            case 8: {
                // Any style of the stylesheet, used or not.
                const QString type = Comic::defaultStyleTypes()[pick(int(Comic::defaultStyleTypes().size()))];
                const QString key = ownKeys[pick(int(ownKeys.size()))];
                what = "style " + type.toStdString() + " " + key.toStdString();
                anyStyle(type)->setValueForKey(valueFor(key), key);
                break;
            }
            case 9:
                what = "replace style";
                // The check is needed before anyStyle(), since a class may have no styles of its
                // own in the stylesheet. The coin then chooses between the two ways to give an
                // element another style.
                if (element && f.comic->stylesheet()->stylesForType(element->className())) {
                    if (pick(2))
                        element->setStyle(anyStyle(element->className()));
                    else
                        element->setBaseStyle(anyStyle(element->className()));
                }
                break;
            case 10:
                what = "revert style";
                if (element)
                    element->revertStyle();
                break;
            case 11:
                what = "insert sheet";
                // The end counts as a position too: with 3 sheets the index is 0 to 3, and 3
                // appends.
                f.insertSheet(pick(int(sheets.size()) + 1));
                break;
            case 12:
                what = "delete sheet";
                // Keeps at least one sheet, so that later steps have somewhere to put elements.
                if (sheets.size() > 1)
                    f.comic->deleteSheet(sheets[size_t(pick(int(sheets.size())))].get());
                break;
            case 13:
                what = "move sheet";
                // Both indexes may be the same. Such a move must leave the XML alone if it makes
                // no undo step.
                if (sheets.size() > 1)
                    f.comic->moveSheetAtIndex(pick(int(sheets.size())), pick(int(sheets.size())));
                break;
            case 14: {
                what = "add element";
                if (!sheets.empty()) {
                    Sheet* sheet = sheets[size_t(pick(int(sheets.size())))].get();
                    auto added = makeElement(*f.comic, pick(6), Rect(float(pick(200)), float(pick(200)), 70, 50), sheet);
                    sheet->addElement(added);
                    f.comic->addElement(added);
                }
                break;
            }
            case 15:
                what = "delete element";
                if (top) {
                    // The context is fetched while the element is still in it. The element leaves
                    // both lists, and top keeps it alive between the two calls.
                    ElementContext* context = top->context();
                    f.comic->deleteElement(top.get());
                    context->deleteElement(top.get());
                }
                break;
            case 16:
                what = "z-order";
                if (top) {
                    if (pick(2))
                        top->context()->bringElementToFront(top.get());
                    else
                        top->context()->sendElementToBack(top.get());
                }
                break;
            case 17: {
                what = "group";
                std::vector<std::shared_ptr<Element>> members;
                // The picked element only decides which sheet is used and isn't grouped itself.
                // The first two others on that sheet become the members, so a sheet with fewer
                // than three elements gives no group and no change.
                for (const std::shared_ptr<Element>& candidate : tops)
                    if (top && candidate != top && candidate->context() == top->context() && members.size() < 2)
                        members.push_back(candidate);
                if (members.size() == 2) {
                    ElementContext* context = members.front()->context();
                    auto group = makeModelObject<GroupElement>(f.comic.get(), Rect(0, 0, 300, 300), context,
                                                               defaultStyle(*f.comic, u"GroupElement"_s), members);
                    context->addElement(group);
                    f.comic->addElement(group);
                }
                break;
            }
            case 18:
                what = "ungroup";
                // Does nothing if the picked element is no group. Otherwise the group is dissolved
                // while it is still in its context, and only then taken out of the context and the
                // comic.
                if (auto group = std::dynamic_pointer_cast<GroupElement>(top)) {
                    group->ungroup();
                    top->context()->deleteElement(group.get());
                    f.comic->deleteElement(group.get());
                }
                break;
            case 19:
                what = "extra";
                // Adds a copy, so the element itself stays as it is. Without an element, or when
                // the coin says no, an extra is deleted instead if there is one.
                if (element && pick(2))
                    f.comic->addExtra(element->copy());
                else if (f.comic->countOfExtras() > 0)
                    f.comic->deleteExtra(f.comic->extras()[size_t(pick(int(f.comic->countOfExtras())))].get());
                break;
            case 20:
                ok = session.undo();
                // An empty name keeps edited() from running: undo() has already moved the position
                // and compared the XML, and going back is not a new edit.
                what.clear();
                break;
            case 21:
                ok = session.redo();
                what.clear();
                break;
            }
            if (!what.empty())
                ok = session.edited(what);
            // Stands outside the switch, so it ends the loop over the steps. After one wrong state
            // the recorded position means nothing for the steps that follow.
            if (!ok)
                break;
        }
        // Stops the whole test, so the remaining seeds don't bury the first failure under others.
        if (::testing::Test::HasFailure())
            return;
        // Whatever position the random steps ended in, this goes back to state 0 and then forward
        // to the newest state, so each state still reachable is compared again.
        while (f.document.undo.canUndo())
            ASSERT_TRUE(session.undo());
        while (f.document.undo.canRedo())
            ASSERT_TRUE(session.redo());
    }
}
