// The page function: the query chooses the page's mode. "screen=1" shows
// the board (with "preview=1" inside the editor's preview frame); anything
// else is the editor.
(function () {
  "use strict";

  function flag(name) {
    return new RegExp("[?&]" + name + "=1(&|$)").test(location.search);
  }

  if (flag("screen")) Screen.start(flag("preview"));
  else Editor.start();
})();
