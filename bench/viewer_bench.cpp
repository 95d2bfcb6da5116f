// The viewer benchmark: what a key costs in long documents, measured as the difference of two
// headless runs of qf, one that opens a document and leaves, one that opens it, presses the
// keys and leaves. The two runs take turns; the figures are medians.
//
// At its first run it builds a disc under QF_BENCH_DATA/viewer with the disc builder: a
// document at the word limit (65000 words, the word "needle" on every 40th line), a document of
// 1 MB of hyphen-joined words (under the word limit, "needle" on every 100th line), the same
// with the word on its first and last lines only, and then puts three documents that are one line of 1, 2 and 4 MB in place of the builder's (the
// builder folds lines; the viewer must not care).
//
// Usage: qf_viewer_bench [--reps N] [--qf PATH]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/start_program.h"
#include "tools/qfmkdisc/builder.h"

namespace fs = std::filesystem;

namespace {

struct Doc {
  std::string title;
  std::vector<std::string> body;
};

std::vector<Doc> documents() {
  std::vector<Doc> docs;
  Doc limit{"Word limit", {}};
  for (int i = 0, words = 0; words < 65000; ++i, words += 10) {
    std::string l;
    for (int k = 0; k < 10; ++k) {
      if (k) l += ' ';
      if (i % 40 == 0 && k == 3) l += "needle";
      else l += 'w' + std::to_string((i * 10 + k) % 997);
    }
    limit.body.push_back(l);
  }
  docs.push_back(limit);
  Doc mega{"A megabyte", {}};
  for (std::size_t i = 0, size = 0; size < (1u << 20); ++i) {
    std::string l;
    for (std::size_t k = 0; k < 3; ++k) {
      char w[32];
      std::snprintf(w, sizeof w, "ab%03zu-cd-ef-gh-ij-kl", (i * 3 + k) % 1000);
      if (k) l += ' ';
      l += i % 100 == 0 && k == 1 ? "needle" : w;
    }
    size += l.size() + 2;
    mega.body.push_back(l);
  }
  docs.push_back(mega);
  // The same text with the word only on its first and last lines: one F10 crosses it all.
  Doc sparse{"Two hits a megabyte apart", mega.body};
  for (std::size_t i = 1; i + 1 < sparse.body.size(); ++i)
    if (i % 100 == 0) sparse.body[i] = sparse.body[i - 1];
  sparse.body.back() = "the last line: needle";
  docs.push_back(sparse);
  for (const int mb : {1, 2, 4}) docs.push_back({"One line " + std::to_string(mb) + " MB", {"needle"}});
  return docs;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The one-line documents as the viewer gets them: a header and a single line of `mb` MB.
std::string one_line_document(const std::string& title, int mb) {
  std::string s = "$Title{" + title + "}\r\nneedle ";
  const std::size_t size = static_cast<std::size_t>(mb) << 20;
  while (s.size() + 72 < size) s += "-----------------------------------------------------------------------";
  return s + " the end\r\n";
}

bool build(const fs::path& disc, std::string& error) {
  if (fs::exists(disc / "MENUTEXT.IDX")) return true;
  const fs::path src = disc.string() + ".source";
  fs::remove_all(src);
  write_text(src / "disc.txt", "database: bench\n");
  write_text(src / "bench/database.txt", "code: BENCH\ntitle: Long documents\nkind: text\nprefix: LD\n");
  const std::vector<Doc> docs = documents();
  std::string contents = "Long documents\n";
  for (std::size_t i = 0; i < docs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d/%05zu.txt", i);
    contents += std::string("    doc: ") + name + "\n";
    std::string text = "Title: " + docs[i].title + "\n\n";
    for (const std::string& l : docs[i].body) text += l + "\n";
    write_text(src / "bench" / name, text);
  }
  write_text(src / "bench/contents.txt", contents);
  if (qfmkdisc::build_disc(src, disc, {}, error) != 0) return false;
  for (const int mb : {1, 2, 4}) {
    char name[32];
    std::snprintf(name, sizeof name, "LD%03d.txt", mb == 1 ? 3 : mb == 2 ? 4 : 5);
    const fs::path doc = disc / "QF" / std::string(name).substr(0, 4) / name;
    if (!fs::exists(doc)) {
      error = doc.string() + " is not where the disc builder was expected to put it";
      return false;
    }
    write_text(doc, one_line_document("One line " + std::to_string(mb) + " MB", mb));
  }
  return true;
}

// CPU seconds (user and system) of one headless run with the keys: on a loaded machine the
// wall clock says more about the other programs than about this one.
double run(const std::string& qf, const fs::path& disc, const std::string& keys) {
  const std::string home = (disc.parent_path() / "viewer-home").string();
  fs::create_directories(home);
  const pid_t pid = start_program({qf, "--headless", "--disc", disc.string(), "--home", home, "--keys", keys}, 1, O_WRONLY);
  if (pid < 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " " + key;
  return s;
}

// A document of the title list of a search for "needle" (all six), opened from it.
std::string open_document(int index) { return "Enter Enter needle Enter F10" + repeat("Down", index) + " Enter"; }

struct Case {
  std::string what;
  int document;
  std::string before;  // pressed in the viewer in both runs
  std::string keys;    // pressed after them in one of the two
  int count;           // keys they count as
};

}  // namespace

int main(int argc, char** argv) {
  int reps = 9;
  std::string qf = QF_EXECUTABLE;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    if (!std::strcmp(argv[i], "--qf") && i + 1 < argc) qf = argv[++i];
  }
  const fs::path disc = fs::path(QF_BENCH_DATA) / "viewer";
  std::string error;
  if (!build(disc, error)) {
    std::fprintf(stderr, "qf_viewer_bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<Doc> docs = documents();
  // The hit lines of the two documents; the first is on the top row when a document opens,
  // and the last F10 finds the end of the text.
  const int limit_hits = static_cast<int>((docs[0].body.size() + 39) / 40);
  const int mega_hits = static_cast<int>((docs[1].body.size() + 99) / 100);
  const int mega_pages = static_cast<int>(docs[1].body.size() / 21);
  const std::vector<Case> cases = {
      {"F10 through the word-limit document (65000 words)", 0, "", repeat("F10", limit_hits), limit_hits},
      {"Shift-F10 back through it", 0, repeat("F10", limit_hits), repeat("Shift-F10", limit_hits), limit_hits},
      {"F10 through the 1 MB document", 1, "", repeat("F10", mega_hits), mega_hits},
      {"Shift-F10 back through it", 1, repeat("F10", mega_hits), repeat("Shift-F10", mega_hits), mega_hits},
      {"End and Home in the 1 MB document", 1, "", repeat("End Home", 50), 100},
      {"PgDn through the 1 MB document", 1, "", repeat("PgDn", mega_pages), mega_pages},
      {"Down through 4000 lines of it", 1, "", repeat("Down", 4000), 4000},
      // Each F10 crosses the whole megabyte; Home (or End) brings the view back for the next.
      {"F10 from the top to the last line of 1 MB, and Home", 2, "", repeat("F10 Home", 50), 50},
      {"Shift-F10 from the end to the top of 1 MB, and End", 2, "", repeat("End Shift-F10", 50), 50},
      {"open a one-line document of 1 MB", 3, "", "", 1},
      {"open a one-line document of 2 MB", 4, "", "", 1},
      {"open a one-line document of 4 MB", 5, "", "", 1},
  };
  std::printf("qf: %s\nCPU time, medians of %d pairs of headless runs with and without the keys, taking turns\n", qf.c_str(), reps);
  std::printf("%-58s %10s\n", "keys", "per key");
  for (const Case& c : cases) {
    std::vector<double> with, without;
    // Opening is measured against the title list left without opening anything.
    const std::string opened = open_document(c.document) + c.before;
    const std::string base = c.keys.empty() ? "Enter Enter needle Enter F10" : opened;
    const std::string keyed = opened + c.keys;
    for (int r = 0; r < reps; ++r) {
      without.push_back(run(qf, disc, base));
      with.push_back(run(qf, disc, keyed));
    }
    const double per_key = (median(with) - median(without)) / c.count;
    std::printf("%-58s %7.3f ms\n", c.what.c_str(), per_key * 1e3);
  }
  return 0;
}
