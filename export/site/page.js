"use strict";
// A document's page opened from the search's list: its text with the hits of the query marked
// by the program's own rules (the search module's), the first one brought into view.
(function () {
  var terms = new URLSearchParams(location.search).get("hl");
  var pre = document.querySelector("pre.text");
  if (!terms || !pre || typeof WebAssembly !== "object") return;
  var script = document.createElement("script");
  script.src = "../qf-search.js";
  script.onload = function () {
    QfSearchModule({}).then(function (module) {
      var text = pre.textContent, lines = text.split("\n");
      var marks = JSON.parse(module.marks(terms, text));
      if (!marks.length) return;
      var out = document.createDocumentFragment(), m = 0, first = null;
      lines.forEach(function (line, i) {
        var at = 0;
        for (; m < marks.length && marks[m][0] === i; m++) {
          var start = Math.max(marks[m][1], at), end = marks[m][1] + marks[m][2];
          if (end <= start) continue;
          out.appendChild(document.createTextNode(line.slice(at, start)));
          var mark = document.createElement("mark");
          mark.textContent = line.slice(start, end);
          out.appendChild(mark);
          if (!first) first = mark;
          at = end;
        }
        out.appendChild(document.createTextNode(line.slice(at) + (i + 1 < lines.length ? "\n" : "")));
      });
      pre.textContent = "";
      pre.appendChild(out);
      if (first) first.scrollIntoView({block: "center"});
    });
  };
  document.head.appendChild(script);
})();
