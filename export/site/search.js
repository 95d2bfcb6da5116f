"use strict";
// The site's search: the query lines of qf search, run by the program's own search engine (the
// search module) over the databases' index files, which come as scripts that register their
// bytes; loaded as scripts, they are read opened from a folder as well as from a web server.
// Without the module (or without WebAssembly) the titles of the pages are searched instead.
(function () {
  var SHARD = 256 * 1024, TEXTS = 64, PAGE = 50;
  var site = window.QF_SITE || {module: false, databases: [], files: {}};
  var $ = function (id) { return document.getElementById(id); };
  var params = new URLSearchParams(location.search);
  var q = $("q"), dbs = $("db"), kinds = $("index"), status = $("status");
  var query = (params.get("q") || "").trim();
  q.value = params.get("q") || "";
  var wantDb = (params.get("db") || "").toLowerCase();
  site.databases.forEach(function (d) {
    if (d.code.toLowerCase() === wantDb) dbs.value = d.code;
  });
  if (params.get("index")) kinds.value = params.get("index");
  var page = Math.max(1, parseInt(params.get("page") || "1", 10) || 1);
  if (!query) return;

  // The pages of the documents by database and number, from the titles' index.
  var pages = {};
  (window.QF_TITLES || []).forEach(function (t) {
    var number = parseInt(t[0].replace(/^.*\//, ""), 10);
    (pages[t[2]] = pages[t[2]] || {})[number] = t;
  });

  function say(text) { status.textContent = text; }
  function element(name, text, cls) {
    var e = document.createElement(name);
    if (text !== undefined) e.textContent = text;
    if (cls) e.className = cls;
    return e;
  }
  function loadScript(src) {
    return new Promise(function (done, failed) {
      var s = document.createElement("script");
      s.src = src;
      s.onload = done;
      s.onerror = function () { failed(new Error(src + " could not be loaded")); };
      document.head.appendChild(s);
    });
  }
  function three(n) { return ("00" + n).slice(-3); }
  function fromBase64(b64) {
    var s = atob(b64), bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; i++) bytes[i] = s.charCodeAt(i);
    return bytes;
  }

  // The parts of the index files registered so far, and those a run asked for and lacked.
  var parts = {}, missing = {};
  window.qfPart = function (key, n, b64) { (parts[key] = parts[key] || [])[n] = fromBase64(b64); };
  var texts = {};
  window.qfTexts = function (code, first, batch) {
    var t = (texts[code] = texts[code] || {});
    Object.keys(batch).forEach(function (i) { t[first + Number(i)] = batch[i]; });
  };

  function fileSize(key) { var f = site.files[key]; return f ? f.size : -1; }
  // Copies the file's bytes into the module's memory; a part not loaded yet reads as zeros and
  // is noted, and the run is made again once it is in.
  function fileRead(key, offset, into, count, heap) {
    var f = site.files[key];
    if (!f) return -1;
    var end = Math.min(f.size, offset + count), done = 0;
    for (var at = offset; at < end;) {
      var n = Math.floor(at / SHARD), within = at - n * SHARD, take = Math.min(SHARD - within, end - at);
      var part = parts[key] && parts[key][n];
      if (part) heap.set(part.subarray(within, within + take), into + done);
      else {
        (missing[key] = missing[key] || {})[n] = true;
        heap.fill(0, into + done, into + done + take);
      }
      at += take;
      done += take;
    }
    return done;
  }
  function loadMissing() {
    var loads = [];
    Object.keys(missing).forEach(function (key) {
      var f = site.files[key];
      Object.keys(missing[key]).forEach(function (n) { loads.push(loadScript(f.path + "." + three(n) + ".js")); });
    });
    return Promise.all(loads);
  }

  var db = site.databases.filter(function (d) { return d.code === dbs.value; })[0] || site.databases[0];
  if (!db) return;

  function runQuery(module) {
    missing = {};
    var found = JSON.parse(module.search(db.code, kinds.value, query));
    if (Object.keys(missing).length) return loadMissing().then(function () { return runQuery(module); });
    return found;
  }

  function showLines(found) {
    var table = $("lines");
    table.hidden = false;
    var body = table.tBodies[0];
    body.textContent = "";
    found.lines.forEach(function (l) {
      var tr = document.createElement("tr");
      tr.appendChild(element("td", l.operator));
      tr.appendChild(element("td", l.line));
      tr.appendChild(element("td", l.message === null ? String(l.count) : l.message, "count"));
      tr.appendChild(element("td", String(l.combined), "combined"));
      body.appendChild(tr);
    });
  }

  function showCount(n) {
    var p = $("found");
    p.textContent = "";
    var count = element("span", String(n));
    count.id = "count";
    p.appendChild(count);
    p.appendChild(document.createTextNode(n === 1 ? " document" : " documents"));
  }

  // A line of the document with its hits marked: the one with the first hit, cut to a
  // reading length around it.
  function snippet(text, marks) {
    var first = marks[0], lines = text.split("\n"), line = lines[first[0]] || "";
    var from = Math.max(0, first[1] - 80), to = Math.min(line.length, first[1] + first[2] + 160);
    var p = element("p", undefined, "snippet");
    if (from > 0) p.appendChild(document.createTextNode("\u2026"));
    var at = from;
    marks.filter(function (m) { return m[0] === first[0]; }).forEach(function (m) {
      var start = Math.max(m[1], at), end = Math.min(m[1] + m[2], to);
      if (end <= start) return;
      p.appendChild(document.createTextNode(line.slice(at, start)));
      p.appendChild(element("mark", line.slice(start, end)));
      at = end;
    });
    p.appendChild(document.createTextNode(line.slice(at, to)));
    if (to < line.length) p.appendChild(document.createTextNode("\u2026"));
    return p;
  }

  function pageLink(n) {
    var p = new URLSearchParams(location.search);
    p.set("page", String(n));
    return "search.html?" + p.toString();
  }

  function showTitles(module, found) {
    var listed = found.documents.filter(function (d) { return pages[db.code] && pages[db.code][d]; });
    var last = Math.max(1, Math.ceil(listed.length / PAGE));
    page = Math.min(page, last);
    var shown = listed.slice((page - 1) * PAGE, page * PAGE);
    var hits = $("hits");
    hits.textContent = "";
    hits.start = (page - 1) * PAGE + 1;
    var batches = {};
    shown.forEach(function (d) { batches[Math.floor(d / TEXTS)] = true; });
    var loads = Object.keys(batches).map(function (b) { return loadScript(db.folder + "/texts/" + three(b) + ".js"); });
    var items = shown.map(function (d) {
      var t = pages[db.code][d], li = document.createElement("li"), a = element("a", t[1]);
      a.href = t[0] + "?hl=" + encodeURIComponent(found.highlight);
      li.appendChild(a);
      hits.appendChild(li);
      return {li: li, document: d};
    });
    var pager = $("pages");
    pager.textContent = "";
    if (last > 1) {
      if (page > 1) { var prev = element("a", "\u2190 Titles " + ((page - 2) * PAGE + 1) + "\u2013" + (page - 1) * PAGE); prev.href = pageLink(page - 1); prev.rel = "prev"; pager.appendChild(prev); }
      pager.appendChild(element("span", "Page " + page + " of " + last));
      if (page < last) { var next = element("a", "Titles " + (page * PAGE + 1) + "\u2013" + Math.min(listed.length, (page + 1) * PAGE) + " \u2192"); next.href = pageLink(page + 1); next.rel = "next"; pager.appendChild(next); }
    }
    return Promise.all(loads.map(function (l) { return l.catch(function () {}); })).then(function () {
      items.forEach(function (item) {
        var text = texts[db.code] && texts[db.code][item.document];
        if (!text) return;
        var marks = JSON.parse(module.marks(found.highlight, text));
        if (marks.length) item.li.appendChild(snippet(text, marks));
      });
    });
  }

  function fullText() {
    say("Searching\u2026");
    return loadScript(site.module).then(function () {
      return QfSearchModule({
        qfSize: fileSize,
        qfRead: fileRead
      });
    }).then(function (module) {
      var found = runQuery(module);
      return Promise.resolve(found).then(function (found) {
        if (found.error) {
          say(found.error);
          return;
        }
        say("");
        showLines(found);
        showCount(found.total);
        return showTitles(module, found);
      });
    });
  }

  // The titles holding every word of the query as a whole word.
  function titleSearch(why) {
    var words = query.toLowerCase().match(/[\p{L}\p{N}]+/gu) || [];
    var listed = (window.QF_TITLES || []).filter(function (t) {
      if (t[2] !== db.code) return false;
      var own = t[1].toLowerCase().match(/[\p{L}\p{N}]+/gu) || [];
      return words.length > 0 && words.every(function (w) { return own.indexOf(w) >= 0; });
    });
    say(why);
    showCount(listed.length);
    var hits = $("hits");
    hits.textContent = "";
    listed.forEach(function (t) {
      var li = document.createElement("li"), a = element("a", t[1]);
      a.href = t[0];
      li.appendChild(a);
      hits.appendChild(li);
    });
  }

  if (site.module && typeof WebAssembly === "object") {
    fullText().catch(function (e) { titleSearch("The full-text search could not run (" + e.message + "): the titles were searched."); });
  } else {
    titleSearch(site.module ? "This browser runs no WebAssembly: the titles were searched, word by word."
                            : "The titles were searched, word by word.");
  }
})();
