// Hostile ISO 9660 images, made at test time from a small disc the builder makes, each run
// through the whole program as a user would run it: qf list, qf search, qf show and a headless
// walk of the screens. None may crash, hang, leak (the sanitized build runs these with leak
// checking) or show a byte from outside the disc, whatever its directories claim.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "tests/support/command.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

constexpr const char* CANARY = "CANARY-FROM-OUTSIDE-THE-DISC";

void write_source(const test::TempFolder& src) {
  src.write("disc.txt", "title: Hostile image disc\ndatabase: bible\n");
  src.write("bible/database.txt", "code: KJV\ntitle: The Holy Bible\nkind: text\n");
  src.write("bible/contents.txt", "The Old Testament\n    doc: gen1.txt\n    doc: ps23.txt\n");
  src.write("bible/gen1.txt", "Title: Genesis 1\nSubject: Creation\n\nIn the beginning God created the heaven.\n");
  src.write("bible/ps23.txt", "Title: Psalm 23\nAuthor: David, King\n\nThe LORD is my shepherd; I shall not want.\n");
  src.write("disclaim.txt", "Given as it is.\n");
}

// The disc's folder as a tree of records, and the name of one document on it.
struct Disc {
  test::TempFolder t;
  fs::path folder = t.path() / "disc";
  test::IsoNode tree;
  std::string document;  // the path of the first file below QF: a document, or a package
  std::string shown;     // the name qf show gives a document by
  explicit Disc(bool packed) {
    test::TempFolder src;
    write_source(src);
    std::string error;
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    qfmkdisc::BuildSummary summary;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), folder, options, error, &summary), 0) << error;
    shown = summary.document_names.empty() ? "" : summary.document_names.back();
    tree = test::iso_tree(folder);
    for (const auto& e : fs::recursive_directory_iterator(folder / "QF"))
      if (e.is_regular_file() && document.empty()) document = fs::relative(e.path(), folder).string();
    t.write("canary.txt", CANARY);
  }
};

std::string qf(const std::string& args) { return std::string("timeout -s KILL 60 ") + QF_EXECUTABLE + " " + args; }
test::CommandRun run(const std::string& command, const fs::path& disc, const std::string& rest) {
  return test::run_command(qf(command + " --disc '" + disc.string() + "' " + rest + " 2>&1"));
}

struct Hostile {
  const char* name;
  std::function<void(Disc&)> damage;
  test::IsoNames names = {};
};

void add_dir_to(test::IsoNode& at, const std::string& name, const std::string& extent_of) {
  test::IsoNode d;
  d.name = name;
  d.directory = true;
  d.extent_of = extent_of;
  at.children.push_back(d);
}

// Names that would lead elsewhere, in the kind of name the image is read by.
void bad_names(test::IsoNode& root, std::optional<std::string> test::IsoNode::*field) {
  const std::string bad[] = {"..", "../canary.txt", "../../canary.txt", "QF/../..", std::string("MENUTEXT.IDX\0x", 14),
                             "/canary.txt"};
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    test::IsoNode f;
    f.name = "BAD" + std::to_string(i);
    f.data = "on the disc";
    f.*field = bad[i];
    root.children.push_back(f);
    test::IsoNode d;
    d.name = "BADDIR" + std::to_string(i);
    d.directory = true;
    d.*field = bad[i];
    add_dir_to(d, "DOWN", "");
    root.children.push_back(d);
  }
}

const Hostile CASES[] = {
    {"DirectoryLoops",
     [](Disc& d) {
       const std::string qf_dir = d.document.substr(0, d.document.rfind('/'));
       test::IsoNode* sub = test::iso_node(d.tree, qf_dir);
       add_dir_to(*sub, "ROOT", "");
       add_dir_to(*sub, "SELF", qf_dir);
       add_dir_to(*sub, "UP", "QF");
       add_dir_to(*test::iso_node(d.tree, "QF"), "AGAIN", "QF");
     }},
    {"ExtentsPastTheEnd",
     [](Disc& d) {
       test::iso_node(d.tree, "MENUTEXT.DAT")->extent = 0xFFFFFFF0;
       test::iso_node(d.tree, d.document)->extent = 0x7FFFFFF0;
       test::iso_node(d.tree, "KJV")->extent = 0xFFFFFF00;
     }},
    {"ADirectoryPastTheEnd", [](Disc& d) { test::iso_node(d.tree, "QF")->extent = 0xFFFFFF00; }},
    {"HugeSizes",
     [](Disc& d) {
       test::iso_node(d.tree, "MENUTEXT.DAT")->size = 0xFFFFFFFF;
       test::iso_node(d.tree, d.document)->size = 500u << 20;
       test::iso_node(d.tree, "QF")->size = 0xFFFFF800;
     }},
    {"ShortRecordsAtASectorsEnd",
     [](Disc& d) {
       d.tree.tail = std::string("\x14", 1) + std::string(19, 'A');
       test::iso_node(d.tree, "QF")->tail = std::string("\x3c", 1) + std::string(29, 'B');
       test::iso_node(d.tree, d.document.substr(0, d.document.rfind('/')))->tail =
           std::string("\x22", 1) + std::string(31, '\0') + "\x05Q";
     }},
    {"BadRockRidgeNames", [](Disc& d) { bad_names(d.tree, &test::IsoNode::rock_ridge_name); }},
    {"BadJolietNames", [](Disc& d) { bad_names(d.tree, &test::IsoNode::joliet_name); }, {false, true}},
    {"BadIsoNames", [](Disc& d) { bad_names(d.tree, &test::IsoNode::iso_name); }, {false, false}},
    {"ARockRidgeNameContinuedForEver",
     [](Disc& d) {
       // The area is the first bytes of MENUTEXT.IDX's own file: its CE is whatever those say.
       test::iso_node(d.tree, "MENUTEXT.IDX")->name_continues_in = "MENUTEXT.IDX";
       test::iso_node(d.tree, "MENUTEXT.DAT")->name_continues_in = "QF";
     }},
    {"MovedDirectoriesLeadingAnywhere",
     [](Disc& d) {
       // The root lies after the descriptors, the Joliet one and the end: sector 19.
       for (const std::uint32_t to : {19u, 16u, 0xFFFFFFF0u}) {
         test::IsoNode f;
         f.name = "MOVED" + std::to_string(to);
         f.system_use = test::rock_ridge_cl(to);
         test::iso_node(d.tree, "QF")->children.push_back(f);
       }
     }},
    {"DirectoriesNestedTooDeep",
     [](Disc& d) {
       test::IsoNode* at = &d.tree;
       for (int i = 0; i < 40; ++i) {
         test::IsoNode n;
         n.name = "D";
         n.directory = true;
         at->children.push_back(n);
         at = &at->children.back();
       }
     }},
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileImage : public ::testing::TestWithParam<Hostile> {};

void expect_survived(const test::CommandRun& r, const std::string& what) {
  EXPECT_TRUE(r.status >= 0 && r.status <= 2) << what << " ended with " << r.status << "\n" << r.out;
  for (const char* bad : {"Sanitizer", "runtime error", "LeakSanitizer", CANARY})
    EXPECT_EQ(r.out.find(bad), std::string::npos) << what << ": " << bad << "\n" << r.out;
}

TEST_P(HostileImage, TheProgramSurvivesIt) {
  for (const bool packed : {false, true}) {
    Disc d(packed);
    GetParam().damage(d);
    const fs::path image = d.t.path() / "disc.iso";
    test::write_iso(d.tree, image, GetParam().names);
    const std::string disc = " --disc '" + image.string() + "'";
    const std::string name = d.shown;
    const std::string what = std::string(GetParam().name) + (packed ? " (packed)" : " (plain)");
    expect_survived(test::run_command(qf("list" + disc + " 2>&1")), what + ": qf list");
    expect_survived(test::run_command(qf("search" + disc + " shepherd 2>&1")), what + ": qf search");
    expect_survived(test::run_command(qf("show" + disc + " " + name + " 2>&1")), what + ": qf show");
    for (const char* path : {"..\\canary.txt", "../../canary.txt", "BAD1"})
      expect_survived(test::run_command(qf("show" + disc + " '" + path + "' 2>&1")), what + ": qf show " + path);
    const test::TempFolder home;
    expect_survived(test::run_command(qf("--headless --home '" + home.path().string() + "'" + disc +
                                         " --keys 'Enter Enter Enter shepherd Enter F10 F3 Esc Esc c Enter Enter "
                                         "Esc Esc Esc Alt-X y' 2>&1")),
                    what + ": a headless walk");
  }
}

INSTANTIATE_TEST_SUITE_P(Images, HostileImage, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Hostile>& param) { return std::string(param.param.name); });

// An undamaged image made record by record reads as its folder; a FIFO in place of an image
// is refused at once rather than waited on.
TEST(HostileImages, TheUndamagedImageAndAFifo) {
  for (const bool packed : {false, true}) {
    Disc d(packed);
    const fs::path image = d.t.path() / "disc.iso";
    test::write_iso(d.tree, image);
    const std::string name = d.shown;
    for (const auto& [command, rest] : {std::pair<std::string, std::string>{"list", ""}, {"search", "shepherd"},
                                        {"show", name}, {"show", "--header " + name}}) {
      const auto folder = run(command, d.folder, rest), iso = run(command, image, rest);
      EXPECT_EQ(iso.status, 0) << command << "\n" << iso.out;
      EXPECT_EQ(iso.out, folder.out) << command << " " << rest;
    }
  }
  test::TempFolder t;
  const fs::path fifo = t.path() / "fifo.iso";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& [command, rest] : {std::pair<std::string, std::string>{"list", ""}, {"search", "shepherd"}}) {
    const auto r = run(command, fifo, rest);
    EXPECT_EQ(r.status, 2) << command << "\n" << r.out;
  }
}

}  // namespace
}  // namespace qf
