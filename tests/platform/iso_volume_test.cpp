// The walk of an ISO 9660 volume on images made record by record: names that would lead
// elsewhere in each of the three kinds of name, directories that lead back up the tree, damage
// and the reason given for it, Rock Ridge names continued elsewhere, and files read by the
// spans asked for through the disc's small cache.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/disc_drives.h"
#include "platform/disc_image.h"
#include "platform/file.h"
#include "platform/headless/headless_platform.h"
#include "platform/image_file.h"
#include "tests/support/iso_writer.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

test::IsoNode file(const std::string& name, std::string data) {
  test::IsoNode n;
  n.name = name;
  n.data = std::move(data);
  return n;
}
test::IsoNode folder(const std::string& name, std::vector<test::IsoNode> children) {
  test::IsoNode n;
  n.name = name;
  n.directory = true;
  n.children = std::move(children);
  return n;
}
// MENUTEXT.IDX and QF/AB12/AB120001.TXT.
test::IsoNode small_disc() {
  return folder("", {file("MENUTEXT.IDX", "idx"), folder("QF", {folder("AB12", {file("AB120001.TXT", "doc")})})});
}

std::vector<std::string> names(DiscImage& disc, const std::string& dir) {
  std::vector<std::string> out;
  if (const auto* entries = disc.list(dir))
    for (const DiscEntry& e : *entries) out.push_back(e.name);
  std::sort(out.begin(), out.end());
  return out;
}

std::unique_ptr<DiscImage> open(const fs::path& image) {
  std::string error;
  auto disc = open_iso_image(image, error);
  EXPECT_TRUE(disc) << error;
  return disc;
}

std::string read_all(Dos& dos, std::string_view path) {
  File f = File::open(dos, path, "rb");
  if (!f) return "<none>";
  std::string s(100, '\0');
  s.resize(f.read(s.data(), s.size()));
  return s;
}

void patch(const fs::path& file, std::uint64_t at, std::string_view bytes) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A name of any kind that is ".", "..", or holds "/", "\" or NUL is left out of its listing, so
// no name on a disc leads outside the folder it lies in.
TEST(IsoVolume, NamesThatWouldLeadElsewhereAreLeftOut) {
  const std::string bad[] = {".", "..", "../MENUTEXT.IDX", "a/b", "a\\b", std::string("x\0y", 3)};
  const struct {
    const char* kind;
    test::IsoNames names;
    std::optional<std::string> test::IsoNode::*field;
    std::vector<std::string> listed;
  } kinds[] = {
      {"Rock Ridge", {true, true}, &test::IsoNode::rock_ridge_name, {"MENUTEXT.IDX", "QF"}},
      {"Joliet", {false, true}, &test::IsoNode::joliet_name, {"MENUTEXT.IDX", "QF"}},
      {"ISO 9660", {false, false}, &test::IsoNode::iso_name, {"MENUTEXT.IDX;1", "QF"}},
  };
  test::TempFolder t;
  for (const auto& k : kinds) {
    test::IsoNode root = small_disc();
    for (std::size_t i = 0; i < std::size(bad); ++i) {
      test::IsoNode f = file("BAD" + std::to_string(i), "secret");
      f.*(k.field) = bad[i] + (k.field == &test::IsoNode::iso_name && bad[i].size() > 2 ? ";1" : "");
      root.children.push_back(f);
      test::IsoNode d = folder("BADDIR" + std::to_string(i), {file("MENUTEXT.IDX", "secret")});
      d.*(k.field) = bad[i];
      root.children.push_back(d);
    }
    const fs::path image = t.path() / "names.iso";
    test::write_iso(root, image, k.names);
    auto disc = open(image);
    ASSERT_TRUE(disc) << k.kind;
    EXPECT_EQ(names(*disc, ""), k.listed) << k.kind;
    HeadlessPlatform m;
    mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
    EXPECT_EQ(read_all(m.dos, "D:\\QF\\AB12\\AB120001.TXT"), "doc") << k.kind;
    EXPECT_EQ(read_all(m.dos, "D:\\..\\MENUTEXT.IDX"), "idx") << k.kind;
  }
}

// A directory that leads back to itself or to one above it is passed over; one that leads
// sideways to another directory is an ordinary directory.
TEST(IsoVolume, DirectoriesThatLeadBackUpAreReadOnce) {
  test::IsoNode root = small_disc();
  test::IsoNode* ab12 = test::iso_node(root, "QF/AB12");
  for (const auto& [name, target] : {std::pair{"ROOT", ""}, std::pair{"SELF", "QF/AB12"}, std::pair{"UP", "QF"}}) {
    test::IsoNode loop = folder(name, {});
    loop.extent_of = target;
    ab12->children.push_back(loop);
  }
  test::IsoNode alias = folder("ALIAS", {});
  alias.extent_of = "QF/AB12";
  root.children.push_back(alias);
  test::TempFolder t;
  const fs::path image = t.path() / "loops.iso";
  test::write_iso(root, image);
  auto disc = open(image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(names(*disc, "QF/AB12"), std::vector<std::string>{"AB120001.TXT"});
  // Seen through ALIAS, QF is no directory above, and its AB12 is ALIAS itself.
  EXPECT_EQ(names(*disc, "ALIAS"), (std::vector<std::string>{"AB120001.TXT", "UP"}));
  EXPECT_EQ(names(*disc, "ALIAS/UP"), std::vector<std::string>{});
  EXPECT_EQ(disc->list("QF/AB12/UP"), nullptr);

  HeadlessPlatform m;
  mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
  EXPECT_EQ(read_all(m.dos, "D:\\ALIAS\\AB120001.TXT"), "doc");
  EXPECT_EQ(read_all(m.dos, "D:\\QF\\AB12\\ROOT\\MENUTEXT.IDX"), "<none>");
}

// Each kind of damage: the image is refused with its reason, or the part of it that is
// damaged cannot be read and the disc says why, the rest still can.
TEST(IsoVolume, DamageAndTheReasonGiven) {
  test::TempFolder t;
  const fs::path image = t.path() / "disc.iso";
  const std::string name = image.filename().string();
  const struct {
    const char* what;
    std::function<void(test::IsoNode&)> damage;
    std::function<void()> after = {};
    std::string open_error = "";    // the image is refused with this
    std::string damaged = "";       // or the directory or file that cannot be read
    std::string reason = "";
  } cases[] = {
      {"a directory past the end", [](test::IsoNode& r) { test::iso_node(r, "QF")->extent = 0xFFFFFF00; }, {}, "",
       "QF", ": the directory /QF goes past the end of the image"},
      {"a directory larger than any disc's", [](test::IsoNode& r) { test::iso_node(r, "QF/AB12")->size = 0x7FFFFFFF; },
       {}, "", "QF/AB12", ": the directory /QF/AB12 is too large to be read (2147483647 bytes)"},
      {"a file of 500 MB on a small image",
       [](test::IsoNode& r) { test::iso_node(r, "MENUTEXT.IDX")->size = 500u << 20; }, {}, "", "MENUTEXT.IDX",
       ": the file /MENUTEXT.IDX goes past the end of the image"},
      {"a file past the end", [](test::IsoNode& r) { test::iso_node(r, "QF/AB12/AB120001.TXT")->extent = 0xFFFFFFF0; },
       {}, "", "QF/AB12/AB120001.TXT", ": the file /QF/AB12/AB120001.TXT goes past the end of the image"},
      {"the root past the end", [](test::IsoNode&) {}, [&] { patch(image, 16 * 2048 + 156 + 2, "\xF0\xFF\xFF\x7F"); },
       ": the root directory goes past the end of the image"},
      {"the root's record naming another directory", [](test::IsoNode&) {},
       [&] { patch(image, 16 * 2048 + 156 + 2, "\x10"); }, ": the root directory is damaged"},
      {"no volume descriptor", [](test::IsoNode&) {}, [&] { patch(image, 16 * 2048, std::string(2048, '\0')); },
       " holds no ISO 9660 volume"},
      {"cut before its descriptors", [](test::IsoNode&) {}, [&] { fs::resize_file(image, 16 * 2048 + 100); },
       " holds no ISO 9660 volume"},
      {"missing", [](test::IsoNode&) {}, [&] { fs::remove(image); }, " was not found"},
      {"a FIFO", [](test::IsoNode&) {}, [&] { fs::remove(image), mkfifo(image.c_str(), 0600); },
       " is not a regular file"},
      {"a folder", [](test::IsoNode&) {}, [&] { fs::remove(image), fs::create_directory(image); },
       " is not a regular file"},
  };
  for (const auto& c : cases) {
    fs::remove_all(image);
    test::IsoNode root = small_disc();
    c.damage(root);
    test::write_iso(root, image);
    if (c.after) c.after();
    std::string error;
    auto disc = open_iso_image(image, error);
    if (!c.open_error.empty()) {
      EXPECT_FALSE(disc) << c.what;
      EXPECT_EQ(error, name + c.open_error) << c.what;
      continue;
    }
    ASSERT_TRUE(disc) << c.what << ": " << error;
    EXPECT_EQ(disc->last_error(), "") << c.what;
    const std::size_t slash = c.damaged.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : c.damaged.substr(0, slash);
    const std::string leaf = c.damaged.substr(slash == std::string::npos ? 0 : slash + 1);
    const auto* listing = disc->list(dir);
    if (listing == nullptr) {
      EXPECT_EQ(disc->list(c.damaged), nullptr) << c.what;
    } else {
      auto e = std::find_if(listing->begin(), listing->end(), [&](const DiscEntry& x) { return x.name == leaf; });
      ASSERT_NE(e, listing->end()) << c.what;
      if (e->directory) {
        EXPECT_EQ(disc->list(c.damaged), nullptr) << c.what;
      } else {
        EXPECT_FALSE(disc->readable(*e, dir)) << c.what;
      }
    }
    EXPECT_EQ(disc->last_error(), name + c.reason) << c.what;
    EXPECT_NE(disc->list(""), nullptr) << c.what;
  }
}

// Records cut short at a sector's end, or claiming more than the sector holds, are passed over;
// the records before them are read.
TEST(IsoVolume, ShortRecordsAtTheEndOfASector) {
  const std::string tails[] = {
      std::string("\x14", 1) + std::string(19, 'A'),             // 20 bytes: too short for a record
      std::string("\x21", 1) + std::string(32, '\0'),            // 33 bytes: no room for the name
      std::string("\x3c", 1) + std::string(29, 'B'),             // claims 60 bytes, 30 left
      std::string("\x22", 1) + std::string(31, '\0') + "\x05Q",  // a name longer than its record
      std::string("\x01", 1),                                     // the sector's last byte
  };
  test::TempFolder t;
  for (const std::string& tail : tails) {
    test::IsoNode root = small_disc();
    root.tail = tail;
    test::iso_node(root, "QF")->tail = tail;
    const fs::path image = t.path() / "short.iso";
    test::write_iso(root, image);
    auto disc = open(image);
    ASSERT_TRUE(disc);
    EXPECT_EQ(names(*disc, ""), (std::vector<std::string>{"MENUTEXT.IDX", "QF"}));
    EXPECT_EQ(names(*disc, "QF"), std::vector<std::string>{"AB12"});
  }
}

TEST(IsoVolume, DirectoriesNestedDeeperThanAnyDiscs) {
  test::IsoNode root = small_disc();
  test::IsoNode* at = &root;
  std::string path;
  for (int depth = 0; depth < 40; ++depth) {
    at->children.push_back(folder("D", {}));
    at = &at->children.back();
    path += (path.empty() ? "" : "/") + std::string("D");
  }
  test::TempFolder t;
  const fs::path image = t.path() / "deep.iso";
  test::write_iso(root, image);
  auto disc = open(image);
  ASSERT_TRUE(disc);
  std::string ok = "D";
  for (int depth = 1; depth < 32; ++depth) ok += "/D";
  EXPECT_NE(disc->list(ok), nullptr);
  EXPECT_EQ(disc->list(path), nullptr);
  EXPECT_EQ(disc->last_error(), image.filename().string() + ": the directory /" + path + " lies deeper than any disc's directories");
}

// A Rock Ridge name moved in part to a continuation area is read whole; an area that leads
// back to itself ends after a few.
TEST(IsoVolume, RockRidgeNamesInContinuationAreas) {
  test::TempFolder t;
  const fs::path image = t.path() / "continued.iso";
  test::IsoNode root = small_disc();
  test::IsoNode* idx = test::iso_node(root, "MENUTEXT.IDX");
  idx->iso_name = "MENUTE~1.IDX;1";
  idx->rock_ridge_name = "menu";
  idx->name_continues_in = "AREA.BIN";
  root.children.push_back(file("AREA.BIN", test::rock_ridge_nm("text.idx")));
  test::IsoNode looped = file("LOOPED", "x");
  looped.iso_name = "LOOPED;1";
  looped.rock_ridge_name = "l";
  looped.name_continues_in = "LOOP.BIN";
  root.children.push_back(looped);
  root.children.push_back(file("LOOP.BIN", std::string(40, '\0')));
  test::write_iso(root, image);
  // The loop's area points at itself: where it lies is known once the image is laid out.
  std::uint32_t loop_sector = 0;
  {
    auto disc = open(image);
    ASSERT_TRUE(disc);
    for (const DiscEntry& e : *disc->list(""))
      if (e.name == "LOOP.BIN") loop_sector = e.first_sector;
  }
  ASSERT_NE(loop_sector, 0u);
  std::string area = test::rock_ridge_nm("o", 1) + test::rock_ridge_ce(loop_sector, 0, 40);
  area.resize(40, '\0');
  test::iso_node(root, "LOOP.BIN")->data = area;
  test::write_iso(root, image);

  auto disc = open(image);
  ASSERT_TRUE(disc);
  const auto listed = names(*disc, "");
  EXPECT_NE(std::find(listed.begin(), listed.end(), "menutext.idx"), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), "loooooooo"), listed.end()) << ::testing::PrintToString(listed);
  HeadlessPlatform m;
  mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
  EXPECT_EQ(read_all(m.dos, "D:\\MENUTEXT.IDX"), "idx");
}

// A directory moved away from deep in the tree (as a disc made for older readers has it) is
// found where its record stood, and not where it was moved to.
TEST(IsoVolume, ADirectoryMovedFromDeepInTheTree) {
  test::IsoNode root = small_disc();
  test::IsoNode deep = folder("DEEP", {file("IN.TXT", "deep")});
  deep.system_use = test::rock_ridge_re();
  root.children.push_back(folder("RR_MOVED", {deep}));
  test::IsoNode placeholder = file("DEEP", "");
  test::iso_node(root, "QF/AB12")->children.push_back(placeholder);
  test::TempFolder t;
  const fs::path image = t.path() / "moved.iso";
  const auto laid = test::write_iso(root, image);
  test::iso_node(root, "QF/AB12/DEEP")->system_use = test::rock_ridge_cl(laid.at("RR_MOVED/DEEP"));
  test::write_iso(root, image);
  auto disc = open(image);
  ASSERT_TRUE(disc);
  EXPECT_EQ(names(*disc, "RR_MOVED"), std::vector<std::string>{});
  EXPECT_EQ(names(*disc, "QF/AB12/DEEP"), std::vector<std::string>{"IN.TXT"});
  HeadlessPlatform m;
  mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
  EXPECT_EQ(read_all(m.dos, "D:\\QF\\AB12\\DEEP\\IN.TXT"), "deep");
}

// The records of a file recorded in several extents: one a piece, each the data of a file in
// the root's DATA, all named `name` (in each kind of name), each but the last flagged as going
// on.
std::vector<test::IsoNode> pieces(test::IsoNode& root, const std::string& name, const std::vector<std::string>& data_files) {
  std::vector<test::IsoNode> out;
  for (std::size_t i = 0; i < data_files.size(); ++i) {
    test::IsoNode n = file(name + "-" + std::to_string(i), "");
    n.iso_name = name + ";1";
    n.rock_ridge_name = n.joliet_name = name;
    n.extent_of = "DATA/" + data_files[i];
    n.size = static_cast<std::uint32_t>(test::iso_node(root, "DATA/" + data_files[i])->data.size());
    n.flags = i + 1 < data_files.size() ? 0x80 : 0;
    out.push_back(n);
  }
  return out;
}

// The file is its extents' bytes in the order of its records, wherever they lie and whatever
// their sizes; read whole and by spans across the pieces, under each kind of name.
TEST(IsoVolume, AFileInSeveralExtentsIsReadWhole) {
  std::mt19937 random(11);
  auto bytes = [&](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  // Sizes that are no whole sectors, so that the padding after each is no part of the file.
  const std::string a = bytes(3000), b = bytes(5000), c = bytes(100);
  test::IsoNode root = small_disc();
  root.children.push_back(folder("DATA", {file("A", a), file("B", b), file("C", c)}));
  std::vector<test::IsoNode> records = pieces(root, "BIG.DAT", {"A", "B", "C"});
  // Its pieces in the reverse of their order on the disc.
  for (test::IsoNode& n : pieces(root, "REV.DAT", {"C", "A"})) records.push_back(n);
  // 64 pieces, the most; they run on into the directory's next sector.
  for (test::IsoNode& n : pieces(root, "MANY.DAT", std::vector<std::string>(64, "C"))) records.push_back(n);
  for (const test::IsoNode& n : records) test::iso_node(root, "QF")->children.push_back(n);
  for (const test::IsoNode& n : records) root.children.push_back(n);
  std::string many;
  for (int i = 0; i < 64; ++i) many += c;
  const struct {
    const char* path;
    std::string data;
  } files[] = {{"BIG.DAT", a + b + c}, {"REV.DAT", c + a}, {"MANY.DAT", many}, {"QF/BIG.DAT", a + b + c}};
  const struct {
    const char* kind;
    test::IsoNames names;
  } kinds[] = {{"Rock Ridge", {true, true}}, {"Joliet", {false, true}}, {"ISO 9660", {false, false}}};
  test::TempFolder t;
  const fs::path image = t.path() / "pieces.iso";
  for (const auto& k : kinds) {
    test::write_iso(root, image, k.names);
    HeadlessPlatform m;
    mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(k.kind) + " " + f.path);
      std::string dos_path = std::string("D:\\") + f.path;
      std::replace(dos_path.begin(), dos_path.end(), '/', '\\');
      const int h = m.dos.open(dos_path, OpenMode::read);
      ASSERT_GE(h, 0);
      EXPECT_EQ(m.dos.length(h), static_cast<long>(f.data.size()));
      std::string whole(f.data.size() + 10, '\0');
      ASSERT_EQ(m.dos.read(h, whole.data(), static_cast<long>(whole.size())), static_cast<long>(f.data.size()));
      whole.resize(f.data.size());
      EXPECT_TRUE(whole == f.data);
      // Spans that begin in one piece and end in another.
      for (const long at : {2990L, 90L, 3050L, static_cast<long>(f.data.size()) - 5}) {
        std::string span(20, '\0');
        ASSERT_EQ(m.dos.seek(h, at, SeekOrigin::set), at);
        const long n = m.dos.read(h, span.data(), 20);
        ASSERT_EQ(n, std::min<long>(20, static_cast<long>(f.data.size()) - at)) << at;
        EXPECT_EQ(span.substr(0, static_cast<std::size_t>(n)), f.data.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n))) << at;
      }
      m.dos.close(h);
    }
    auto disc = open(image);
    ASSERT_TRUE(disc);
    // One entry for each file, however many records it has.
    EXPECT_EQ(names(*disc, "QF"), (std::vector<std::string>{"AB12", k.names.rock_ridge || k.names.joliet ? "BIG.DAT" : "BIG.DAT;1",
                                                            k.names.rock_ridge || k.names.joliet ? "MANY.DAT" : "MANY.DAT;1",
                                                            k.names.rock_ridge || k.names.joliet ? "REV.DAT" : "REV.DAT;1"}))
        << k.kind;
  }
}

// A file whose records break off, are more than a file is laid in or claim more than a DOS file
// can hold is listed, but cannot be read, and the disc says why; the files around it can.
TEST(IsoVolume, AFileInSeveralExtentsThatIsDamaged) {
  const std::string a(3000, 'a'), c(100, 'c');
  auto disc_with_data = [&] {
    test::IsoNode root = small_disc();
    root.children.push_back(folder("DATA", {file("A", a), file("C", c)}));
    test::iso_node(root, "QF")->children.push_back(file("BEFORE.TXT", "before"));
    return root;
  };
  test::IsoNode root = disc_with_data();
  struct Case {
    const char* what;
    std::vector<test::IsoNode> records;
    std::string reason;
  };
  auto with = [](std::vector<test::IsoNode> r, auto change) {
    change(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"a piece flagged as going on, then a file of another name",
       with(pieces(root, "CUT.DAT", {"A", "C"}), [](auto& r) { r.back().iso_name = r.back().rock_ridge_name = r.back().joliet_name = "NEXT.DAT"; }),
       "is recorded in pieces that break off"},
      {"the last piece flagged as going on, at the directory's end",
       with(pieces(root, "CUT.DAT", {"A", "C"}), [](auto& r) { r.back().flags = 0x80; }), "is recorded in pieces that break off"},
      {"65 pieces", pieces(root, "CUT.DAT", std::vector<std::string>(65, "C")), "is recorded in more than 64 pieces"},
      {"pieces of more than 4 GB together",
       with(pieces(root, "CUT.DAT", {"A", "A", "C"}), [](auto& r) { r[0].size = r[1].size = 0x80000000u; }), "is larger than 4 GB"},
      {"a piece past the end of the image",
       with(pieces(root, "CUT.DAT", {"A", "C"}), [](auto& r) { r.back().extent = 0xFFFFFF00u; }), "goes past the end of the image"},
  };
  test::TempFolder t;
  const fs::path image = t.path() / "cut.iso";
  const std::string name = image.filename().string();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    root = disc_with_data();
    for (const test::IsoNode& r : k.records) test::iso_node(root, "QF")->children.push_back(r);
    test::write_iso(root, image, {false, false});
    auto disc = open(image);
    ASSERT_TRUE(disc);
    const auto* listing = disc->list("QF");
    ASSERT_NE(listing, nullptr);
    const auto cut = std::find_if(listing->begin(), listing->end(), [](const DiscEntry& e) { return e.name == "CUT.DAT;1"; });
    ASSERT_NE(cut, listing->end());
    EXPECT_EQ(std::count_if(listing->begin(), listing->end(), [](const DiscEntry& e) { return e.name == "CUT.DAT;1"; }), 1);
    EXPECT_FALSE(disc->readable(*cut, "QF"));
    EXPECT_EQ(disc->last_error(), name + ": the file /QF/CUT.DAT;1 " + k.reason);

    HeadlessPlatform m;
    mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
    EXPECT_EQ(read_all(m.dos, "D:\\QF\\CUT.DAT"), "<none>");
    EXPECT_EQ(read_all(m.dos, "D:\\QF\\BEFORE.TXT"), "before");
    if (k.records.back().iso_name == "NEXT.DAT") {
      EXPECT_EQ(read_all(m.dos, "D:\\QF\\NEXT.DAT"), c);
    }
  }
}

// A track that counts its reads, for the cost of reading a file by spans.
class CountingTrack : public SectorSource {
 public:
  explicit CountingTrack(std::unique_ptr<SectorSource> track) : track_(std::move(track)) {}
  std::uint32_t first() const override { return track_->first(); }
  std::uint32_t end() const override { return track_->end(); }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    ++reads;
    most = std::max(most, count);
    return track_->read(sector, count, into);
  }
  std::string name() const override { return track_->name(); }
  int reads = 0;
  std::uint32_t most = 0;

 private:
  std::unique_ptr<SectorSource> track_;
};

// A file is read by the spans asked for, with the seeks of a DOS file, and the same bytes as
// the folder it was made from; a sequential read costs one read of the track per 32 KB.
TEST(IsoVolume, FilesAreReadBySpans) {
  std::mt19937 random(7);
  std::string big(1 << 20, '\0');
  for (char& c : big) c = static_cast<char>(random());
  test::TempFolder t;
  t.write("src/QF/BIG.DAT", big);
  t.write("src/MENUTEXT.IDX", "idx");
  const fs::path image = t.path() / "big.iso";
  test::write_iso(test::iso_tree(t.path() / "src"), image);

  HeadlessPlatform m;
  mount_disc(m.dos, 'D', DiscSource{DiscSource::Kind::image, image, {}, image_kind_of(image)});
  m.dos.map_drive('E', t.path() / "src", true);
  const int d = m.dos.open("D:\\QF\\BIG.DAT", OpenMode::read), e = m.dos.open("E:\\QF\\BIG.DAT", OpenMode::read);
  ASSERT_GE(d, 0);
  ASSERT_GE(e, 0);
  EXPECT_EQ(m.dos.length(d), 1 << 20);
  const struct {
    long offset;
    SeekOrigin origin;
    long count;
  } spans[] = {
      {0, SeekOrigin::set, 10},          {2040, SeekOrigin::set, 20},     {100000, SeekOrigin::current, 70000},
      {-5, SeekOrigin::end, 100},        {0, SeekOrigin::end, 10},        {-(1 << 20), SeekOrigin::end, 4096},
      {-4000, SeekOrigin::current, 0},   {1 << 20, SeekOrigin::set, 1},   {(1 << 20) + 1, SeekOrigin::set, 1},
      {-1, SeekOrigin::set, 1},          {-3 * (1 << 20), SeekOrigin::current, 1},
  };
  for (const auto& s : spans) {
    const long at_d = m.dos.seek(d, s.offset, s.origin), at_e = m.dos.seek(e, s.offset, s.origin);
    EXPECT_EQ(at_d < 0, at_e < 0) << s.offset;
    if (at_d >= 0) {
      EXPECT_EQ(at_d, at_e) << s.offset;
    }
    std::string a(static_cast<std::size_t>(s.count), '\0'), b = a;
    EXPECT_EQ(m.dos.read(d, a.data(), s.count), m.dos.read(e, b.data(), s.count)) << s.offset;
    EXPECT_EQ(a, b) << s.offset;
  }
  EXPECT_LT(m.dos.write(d, "x", 1), 0);
  EXPECT_EQ(m.dos.close(d), 0);
  EXPECT_LT(m.dos.read(d, big.data(), 1), 0);

  std::string error;
  auto counting = std::make_unique<CountingTrack>(open_iso_file(image, error));
  CountingTrack& track = *counting;
  auto disc = open_volume(std::move(counting), error);
  ASSERT_TRUE(disc) << error;
  const DiscEntry entry = disc->list("QF")->front();
  const int before = track.reads;
  std::string back(big.size(), '\0');
  for (std::size_t at = 0; at < big.size(); at += 4096)
    ASSERT_EQ(disc->read(entry, at, back.data() + at, 4096), 4096);
  EXPECT_EQ(back, big);
  EXPECT_LE(track.reads - before, (1 << 20) / (32 << 10) + 1);
  EXPECT_LE(track.most, 16u);
  // The last spans read are still held.
  const int after = track.reads;
  EXPECT_EQ(disc->read(entry, big.size() - 10000, back.data(), 10000), 10000);
  EXPECT_EQ(track.reads, after);
  EXPECT_EQ(disc->read(entry, big.size() - 10, back.data(), 100), 10);
  EXPECT_EQ(disc->read(entry, big.size(), back.data(), 100), 0);
}

}  // namespace
}  // namespace qf::platform

namespace qf::platform {
namespace {

// Listings are kept within the image's budget whatever its directories claim: many large
// directories, and one large directory that many folders point at (read once, kept once).
TEST(IsoVolume, ListingsStayWithinTheImagesBudget) {
  test::TempFolder t;
  auto padded = [](const std::string& name, int files) {
    test::IsoNode d = folder(name, {file("DOC.TXT", name)});
    for (int i = 0; i < files; ++i) d.children.push_back(file("F" + std::to_string(i), ""));
    return d;
  };
  test::IsoNode many = folder("", {file("MENUTEXT.IDX", "idx"), folder("QF", {})});
  for (int d = 0; d < 10; ++d) many.children[1].children.push_back(padded("D" + std::to_string(d), 8000));
  const fs::path image = t.path() / "many.iso";
  test::write_iso(many, image);
  auto disc = open(image);
  ASSERT_TRUE(disc);
  ASSERT_NE(disc->list("QF/D0"), nullptr);
  const std::size_t before = disc->listing_bytes();
  ASSERT_NE(disc->list("QF/D1"), nullptr);
  const std::size_t one = disc->listing_bytes() - before;
  std::size_t largest = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int d = 0; d < 10; ++d) {
      const std::string dir = "QF/D" + std::to_string(d);
      const DiscEntry* doc = disc->find(dir, "doc.txt");
      ASSERT_TRUE(doc) << dir;
      char text[4] = {};
      EXPECT_EQ(disc->read(*doc, 0, text, 2), 2);
      EXPECT_EQ(std::string(text, 2), "D" + std::to_string(d));
      EXPECT_EQ(disc->list(dir)->size(), 8001u);
      largest = std::max(largest, disc->listing_bytes());
    }
  EXPECT_LE(largest, IMAGE_CACHE_BUDGET + one);
  EXPECT_GT(10 * one, IMAGE_CACHE_BUDGET + one);  // the listings are large enough to need the bound

  // Every folder pointing at one directory: one listing, whichever path names it.
  test::IsoNode aliased = folder("", {file("MENUTEXT.IDX", "idx"), folder("QF", {padded("ALL", 8000)})});
  for (int d = 0; d < 50; ++d) {
    test::IsoNode alias = folder("A" + std::to_string(d), {});
    alias.extent_of = "QF/ALL";
    aliased.children[1].children.push_back(std::move(alias));
  }
  test::write_iso(aliased, image);
  disc = open(image);
  ASSERT_TRUE(disc);
  const std::uint32_t all_size = disc->find("QF", "ALL")->size;
  for (test::IsoNode& alias : aliased.children[1].children)
    if (alias.extent_of) alias.size = all_size;
  test::write_iso(aliased, image);
  disc = open(image);
  ASSERT_TRUE(disc);
  const std::size_t all = disc->list("QF/ALL")->size();
  const std::size_t kept = disc->listing_bytes();
  for (int d = 0; d < 50; ++d) {
    const std::string dir = "QF/A" + std::to_string(d);
    ASSERT_NE(disc->list(dir), nullptr) << dir;
    EXPECT_EQ(disc->list(dir)->size(), all);
    EXPECT_NE(disc->find(dir, "DOC.TXT"), nullptr);
  }
  EXPECT_EQ(disc->listing_bytes(), kept);
}

}  // namespace
}  // namespace qf::platform
