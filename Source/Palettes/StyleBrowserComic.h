// The comic the style browser's prototypes live in: a preview comic, owned by no document, with
// its own view settings and a default stylesheet (as every new comic has), whose objects
// nevertheless report every change, so that a prototype follows the edits of its style and its
// card is drawn again.
#pragma once

#include "Model/SimpleComic.h"

class StyleBrowser;

class StyleBrowserComic : public SimpleComic
{
    Q_OBJECT

public:
    StyleBrowserComic();
    ~StyleBrowserComic() override;

    bool shouldNotifyAllChanges() const override { return true; }

    // The browser whose prototypes the comic holds (not owned; cleared by the browser).
    StyleBrowser* browser() const { return _browser; }
    void setBrowser(StyleBrowser* browser) { _browser = browser; }

private:
    StyleBrowser* _browser = nullptr;
};
