// A figure that a document lists among its selections, on a packed disc: the disc builder keeps
// it beside the packages as a file of its own, and F9 shows it (and F7 prints it) as on a plain
// disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vga/adapter_spec.h"
#include "shell/headless_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/recorded_frames.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/picture.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// Four colours in the corners of a square.
const std::string SQUARE = "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n";

// The frame a full-size display of the picture shows: each pixel's palette entry.
platform::Frame full_size(const std::string& ppm) {
  qfmkdisc::Picture picture;
  std::string error;
  EXPECT_TRUE(qfmkdisc::read_netpbm(ppm, picture, error)) << error;
  const qfmkdisc::Figure f = qfmkdisc::fit_picture(picture);
  platform::Frame frame{640, 480, {}};
  for (const std::uint8_t index : f.pixels)
    for (int c = 0; c < 3; ++c) frame.rgb.push_back(f.palette[static_cast<std::size_t>(index) * 3 + static_cast<std::size_t>(c)]);
  return frame;
}

struct FigureDisc {
  test::TempFolder src, out;
  FigureDisc() {
    src.write("disc.txt", "database: db\n");
    src.write("db/database.txt", "code: DB\ntitle: Figures\nkind: text\n");
    src.write("db/contents.txt", "Heading\n    doc: a.txt\n");
    src.write("db/a.txt", "Title: Doc A\nFigure: A square = sq.ppm\n\nalpha text\n");
    src.write("db/sq.ppm", SQUARE);
  }
  fs::path build(bool packed) const {
    const fs::path disc = out.path() / (packed ? "packed" : "plain");
    std::string error;
    qfmkdisc::BuildOptions options;
    options.packed = packed;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), disc, options, error), 0) << error;
    return disc;
  }
};

// The figure's file on the disc, beside the packages on a packed one.
fs::path picture_on(const fs::path& disc) {
  for (const auto& e : fs::recursive_directory_iterator(disc))
    if (e.is_regular_file() && e.path().extension() == ".scf") return e.path();
  return {};
}

// The contents to the document, F9 and its one selection; `then` in the figure.
struct FigureSession {
  test::TempFolder home, frames;
  HeadlessSession s;
  explicit FigureSession(const fs::path& disc, const std::string& then) : s(home.path(), std::vector<fs::path>{disc}) {
    platform::AdapterSpec spec;
    std::string error;
    EXPECT_TRUE(platform::parse_adapter_spec("vesa", spec, error)) << error;
    s.machine().adapter.configure(spec);
    s.machine().record_frames(frames.path());
    s.run("Enter C Enter Enter F9 Enter " + then);
  }
  std::vector<platform::Frame> written() const { return test::recorded_frames(frames.path()); }
};

TEST(PackedFigures, F9ShowsAndF7PrintsTheFigureOnEitherLayout) {
  FigureDisc d;
  const platform::Frame expected = full_size(SQUARE);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    const fs::path disc = d.build(packed);
    ASSERT_FALSE(picture_on(disc).empty());
    FigureSession f(disc, "@screen F7 Esc");
    const std::vector<platform::Frame> frames = f.written();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.back() == expected);
    EXPECT_FALSE(f.s.machine().adapter.graphics_on()) << "back in text mode";
    ASSERT_EQ(f.s.machine().printer.jobs.size(), 1u);
    EXPECT_GT(f.s.machine().printer.jobs[0].bytes.size(), 10000u);
    // Back in the document, with no message on the way.
    EXPECT_NE(f.s.screen_text().find("alpha text"), std::string::npos) << f.s.screen_text();
    EXPECT_EQ(f.s.screen_text().find("Cannot open file"), std::string::npos);
  }
}

TEST(PackedFigures, AFigureInNeitherPlaceCannotBeOpened) {
  FigureDisc d;
  const fs::path disc = d.build(true);
  const fs::path picture = picture_on(disc);
  ASSERT_FALSE(picture.empty());
  fs::remove(picture);
  FigureSession f(disc, "");
  EXPECT_TRUE(f.written().empty());
  EXPECT_FALSE(f.s.machine().adapter.graphics_on());
  const std::string name = picture.filename().string();
  EXPECT_NE(f.s.row_text(9).find(" Cannot open file: D:\\QF\\"), std::string::npos) << f.s.screen_text();
  EXPECT_NE(f.s.row_text(9).find(name + " "), std::string::npos) << f.s.row_text(9);
}

}  // namespace
}  // namespace qf
