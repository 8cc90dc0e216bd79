// Named by the index page's script list for pages made by earlier versions; the picture viewer
// (lightbox.js) needs nothing from it.
