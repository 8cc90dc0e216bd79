/*
 * Defines the comic's constructor and destructor out of line, both defaulted.
 */
#include "Palettes/StyleBrowserComic.h"

StyleBrowserComic::StyleBrowserComic() = default;

StyleBrowserComic::~StyleBrowserComic() = default;
