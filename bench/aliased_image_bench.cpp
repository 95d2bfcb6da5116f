// The image benchmark: `qf export` of a disc image whose 556 document folders all point at one
// directory of 4 MB, the largest a directory may be. Each path to it claims a listing of its
// own; the image's caches hold them within one budget, so the export's memory and time are
// those of the intact disc.
//
//     qf_image_bench [RUNS]
//
// The image (build/bench/bench-data/aliased/aliased.iso, about 63 MB) is made on the first run
// from a disc of 20000 small documents. Each run prints the elapsed seconds and the peak
// resident size of `qf export --format html` (from /usr/bin/time) for the intact image and for
// the aliased one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/aliased_image.h"
#include "tests/support/iso_writer.h"
#include "tools/qfmkdisc/builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int DOCUMENTS = 20000;
constexpr std::uint32_t DIRECTORY_BYTES = 4u * 1024 * 1024 - 64 * 1024;

bool make_images(const fs::path& data, std::string& error) {
  const fs::path src = data / "source", disc = data / "disc";
  fs::create_directories(src / "db");
  std::ofstream(src / "disc.txt") << "database: db\n";
  std::ofstream(src / "db" / "database.txt") << "code: DB\ntitle: Aliased folders\nkind: text\n";
  std::ofstream contents(src / "db" / "contents.txt");
  for (int d = 0; d < DOCUMENTS; ++d) {
    // A heading every 150 documents: a list holds at most 180 lines.
    if (d % 150 == 0) contents << "Part " << d / 150 + 1 << "\n";
    const std::string name = "d" + std::to_string(d) + ".txt";
    contents << "    doc: " << name << "\n";
    std::ofstream(src / "db" / name) << "Title: Document " << d << "\n\nThe words of document " << d
                                     << ", a line of text to be exported.\n";
  }
  contents.close();
  if (qfmkdisc::build_disc(src, disc, {}, error) != 0) return false;
  qf::test::write_iso(qf::test::iso_tree(disc), data / "intact.iso");
  qf::test::write_aliased_image(disc, data / "aliased.iso", DIRECTORY_BYTES);
  return true;
}

void export_once(const fs::path& image, const fs::path& out) {
  std::error_code ec;
  fs::remove_all(out, ec);
  const std::string command = "/usr/bin/time -f '" + image.filename().string() + ": %e s, peak %M KB' " +
                              QF_EXECUTABLE + " export --disc " + image.string() + " --format html " + out.string() +
                              " >/dev/null";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "qf_image_bench: the export of %s failed\n", image.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const fs::path data = fs::path(QF_BENCH_DATA) / "aliased";
  if (!fs::exists(data / "aliased.iso")) {
    std::string error;
    if (!make_images(data, error)) {
      std::fprintf(stderr, "qf_image_bench: %s\n", error.c_str());
      return 1;
    }
  }
  std::printf("aliased.iso: %.1f MB\n", static_cast<double>(fs::file_size(data / "aliased.iso")) / 1e6);
  std::fflush(stdout);
  for (int r = 0; r < runs; ++r) {
    export_once(data / "intact.iso", data / "out");
    export_once(data / "aliased.iso", data / "out");
  }
  return 0;
}
