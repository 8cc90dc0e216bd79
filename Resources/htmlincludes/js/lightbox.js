// The picture viewer of the index page: a link with rel="lightbox[group]" opens its picture over
// the page; the pictures of the same group are stepped through with the buttons or the arrow
// keys, and Escape or a click beside the picture closes the viewer. It needs no library.
(function () {
  "use strict";
  var overlay, picture, caption, group = [], current = 0;

  function groupOf(link) {
    var match = /^lightbox\[(.*)\]$/.exec(link.getAttribute("rel") || "");
    return match ? match[1] : null;
  }

  function show(index) {
    current = (index + group.length) % group.length;
    picture.src = group[current].href;
    caption.textContent = (current + 1) + " / " + group.length;
  }

  function close() {
    overlay.className = "";
    picture.removeAttribute("src");
  }

  function build() {
    overlay = document.createElement("div");
    overlay.id = "lightbox-overlay";
    picture = document.createElement("img");
    picture.id = "lightbox-picture";
    picture.alt = "";
    var bar = document.createElement("div");
    bar.id = "lightbox-bar";
    var previous = document.createElement("button");
    previous.textContent = "\u2190";
    var next = document.createElement("button");
    next.textContent = "\u2192";
    caption = document.createElement("span");
    bar.appendChild(previous);
    bar.appendChild(caption);
    bar.appendChild(next);
    overlay.appendChild(picture);
    overlay.appendChild(bar);
    document.body.appendChild(overlay);
    previous.onclick = function (event) { event.stopPropagation(); show(current - 1); };
    next.onclick = function (event) { event.stopPropagation(); show(current + 1); };
    picture.onclick = function (event) { event.stopPropagation(); show(current + 1); };
    overlay.onclick = close;
    document.addEventListener("keydown", function (event) {
      if (overlay.className !== "shown") return;
      if (event.key === "Escape") close();
      else if (event.key === "ArrowLeft") show(current - 1);
      else if (event.key === "ArrowRight") show(current + 1);
    });
  }

  function open(event) {
    var link = event.currentTarget, name = groupOf(link);
    var links = document.getElementsByTagName("a");
    group = [];
    for (var i = 0; i < links.length; i++) {
      // One picture per address: the heading and the View button show the same first page.
      if (groupOf(links[i]) === name && !group.some(function (l) { return l.href === links[i].href; }))
        group.push(links[i]);
    }
    event.preventDefault();
    overlay.className = "shown";
    for (var j = 0; j < group.length; j++)
      if (group[j].href === link.href) { show(j); return; }
  }

  window.addEventListener("load", function () {
    build();
    var links = document.getElementsByTagName("a");
    for (var i = 0; i < links.length; i++)
      if (groupOf(links[i]) !== null) links[i].addEventListener("click", open);
  });
})();
