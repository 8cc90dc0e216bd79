/*
 * Opens a blank template in a document, builds a window on it and runs menu commands by their
 * selector names. The checks go from the window's action through performAction to the resulting
 * change in the comic or the dialog that opens. Enabled states are read after validateMenus, which
 * brings them up to date with the selection.
 */
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "DocumentsTestSupport.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The window's menu items reach the document's commands and follow its validation.
TEST(ComicWindowCommands, MenuItemsReachTheCommandsAndFollowValidation)
{
    QTemporaryDir scratch;
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    // These callbacks are static, so the test puts in ones that do nothing and clears them at the
    // end for the tests that follow.
    AppController::setComicChooserActions([] {}, [] {});
    {
        // The inner scope destroys the window before the document it points to, and both before
        // the chooser callbacks are cleared.
        auto document = std::make_unique<ComicDocument>();
        ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
        document->waitForPictureRestore();
        ComicWindow window(document.get());
        window.resize(900, 700);
        window.windowControllerDidLoadNib();
        QCoreApplication::processEvents();

        const QStringList actions{
            u"delete:"_s, u"selectAll:"_s, u"selectAllInDocument:"_s, u"deselectAll:"_s, u"focus:"_s,
            u"toggleContinuousSpellChecking:"_s, u"addElementToExtras:"_s, u"addPage:"_s, u"addTwoPageSpread:"_s,
            u"addPageWithGridLayout:"_s, u"deletePage:"_s, u"bringToFront:"_s, u"bringForward:"_s,
            u"sendBackward:"_s, u"sendToBack:"_s, u"group:"_s, u"ungroup:"_s, u"lock:"_s, u"unlock:"_s,
            u"orderFrontFontPanel:"_s, u"toolbarBigger:"_s, u"toolbarSmaller:"_s, u"addPartToCompoundElement:"_s,
            u"resetElementsToOriginalSize:"_s, u"resetElementsToOriginalAspectRatio:"_s, u"editImageInNixel:"_s,
            u"formatComic:"_s};
        // The loop uses EXPECT and prints the selector, so one run reports each missing action by
        // name.
        for (const QString& action : actions)
            EXPECT_NE(window.actionFor(action), nullptr) << action.toStdString();

        // Nothing selected: nothing to delete or group.
        window.validateMenus();
        EXPECT_FALSE(window.actionFor(u"delete:"_s)->isEnabled());
        EXPECT_FALSE(window.actionFor(u"group:"_s)->isEnabled());
        EXPECT_TRUE(window.actionFor(u"addPage:"_s)->isEnabled());

        // Counts are compared with this starting number, so the test does not depend on how many
        // sheets the template holds.
        const qsizetype sheets = document->comic()->countOfSheets();
        EXPECT_TRUE(window.performAction(u"addPage:"_s));
        EXPECT_EQ(document->comic()->countOfSheets(), sheets + 1);

        EXPECT_TRUE(window.performAction(u"addPageWithGridLayout:"_s));
        // The command returns with the dialog still open; the page is added when the OK handler is
        // called below, which brings the total to two more than at the start.
        NewPageWithGridDialog* dialog = document->newPageWithGridSheet();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->window()->parentWidget(), &window);
        document->okAddPageWithGridLayoutSheet();
        EXPECT_EQ(document->comic()->countOfSheets(), sheets + 2);
        // The selected sheet is read without selecting it first, so this also shows that the new
        // page became the selection.
        EXPECT_EQ(document->selectedSheet()->panels().size(), size_t(NewPageWithGridDialog::kDefaultRows
                                                                     * NewPageWithGridDialog::kDefaultColumns));

        EXPECT_TRUE(window.performAction(u"formatComic:"_s));
        ASSERT_TRUE(document->formatComicWindow());
        EXPECT_TRUE(document->formatComicWindow()->isVisible());
        // The format dialog is dismissed before its window closes.
        document->formatComicWindow()->reject();
        window.close();
    }
    AppController::setComicChooserActions({}, {});
}
