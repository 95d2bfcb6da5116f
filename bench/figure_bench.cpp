// The figure benchmark: decoding the demo disc's compressed figures to memory, in the pieces
// the figure screen and printing take them; opening each on the figure screen, from the key
// to the frame the display card shows; and making a printout of one.
//
//   bash setup.sh bench-figures [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "figures/figure_display.h"
#include "figures/figure_print.h"
#include "figures/image_decoder.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_names.h"
#include "shell/command_line.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pieces of `piece` pixels until the picture is done.
void decode(const std::string& bytes, std::size_t piece, std::vector<std::uint8_t>& out) {
  qf::ImageDecoder d(std::make_unique<qf::ImageBytes>(bytes));
  for (std::size_t at = 0; at < qf::IMAGE_PIXELS; at += piece) {
    const std::size_t n = std::min(piece, qf::IMAGE_PIXELS - at);
    d.decode_pixels(std::span(out).subspan(at, n));
  }
  if (!d.ok()) std::fprintf(stderr, "figure_bench: %s\n", std::string(qf::image_status_text(d.status())).c_str());
}

void decode_figure(benchmark::State& state, const std::string& bytes, std::size_t piece) {
  std::vector<std::uint8_t> pixels(qf::IMAGE_PIXELS);
  for (auto _ : state) {
    decode(bytes, piece, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * static_cast<std::int64_t>(qf::IMAGE_PIXELS)));
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void print_figure_bytes(benchmark::State& state, const std::string& bytes, int printer_type) {
  std::vector<std::uint8_t> pixels(qf::IMAGE_PIXELS);
  qf::ImageDecoder d(std::make_unique<qf::ImageBytes>(bytes));
  decode(bytes, qf::IMAGE_PIXELS, pixels);
  const qf::PrintJob job = qf::make_print_job(printer_type, d.palette());
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string out = qf::figure_printout(job, pixels);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["printout_bytes"] = static_cast<double>(size);
}

// From the key that opens a figure to the frame the card shows: the figure screen draws the
// picture on the emulated Super VGA card and the frame is taken from the card's memory and
// colour registers when the screen first reads the keyboard.
void open_figure(benchmark::State& state, const std::string& name) {
  qf::platform::HeadlessPlatform machine;
  machine.adapter.configure(qf::platform::AdapterSpec{});
  machine.dos.map_drive('D', QF_DEMO_DISC);
  machine.dos.select_drive('D');
  machine.dos.take_over_screen();
  qf::Program p(machine.platform());
  p.documents.store = qf::DocumentStore(p.platform.dos, 'D', false);
  qf::detect_display(p);
  qf::apply_display_override(p);
  const std::string path = "D:\\QF\\" + name.substr(0, 4) + "\\" + name;
  const std::string directory = "\\QF\\" + name.substr(0, 4) + "\\";
  qf::platform::Frame frame;
  std::chrono::steady_clock::time_point shown;
  machine.keyboard.on_read([&] {
    if (frame.width == 0) {
      frame = machine.adapter.frame();
      shown = std::chrono::steady_clock::now();
    }
  });
  for (auto _ : state) {
    frame = {};
    machine.keyboard.press(qf::platform::named_key("Esc"));
    const auto start = std::chrono::steady_clock::now();
    qf::show_figure(p, path, "", directory);
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    benchmark::DoNotOptimize(frame.rgb.data());
  }
  if (frame.width != 640) state.SkipWithError("the figure was not shown at 640 x 480");
}

}  // namespace

int main(int argc, char** argv) {
  // Every compressed figure of the demo disc, the largest first.
  std::vector<std::pair<std::string, std::string>> figures;  // name, bytes
  const fs::path disc = QF_DEMO_DISC;
  if (fs::exists(disc / "QF")) {
    for (const auto& entry : fs::recursive_directory_iterator(disc / "QF")) {
      std::string ext = entry.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (ext != ".scf") continue;
      std::string bytes = read_file(entry.path());
      if (bytes.size() > 9 && static_cast<unsigned char>(bytes[9]) == 0x80) {
        figures.emplace_back(entry.path().filename().string(), std::move(bytes));
      }
    }
  }
  if (figures.empty()) {
    std::fprintf(stderr, "figure_bench: the demo disc %s has no compressed figure (build it first)\n", disc.c_str());
    return 1;
  }
  std::sort(figures.begin(), figures.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  for (const auto& [name, bytes] : figures) {
    benchmark::RegisterBenchmark(("decode_whole/" + name).c_str(), decode_figure, bytes, qf::IMAGE_PIXELS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("decode_rows/" + name).c_str(), decode_figure, bytes, std::size_t{qf::IMAGE_WIDTH})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("decode_banks/" + name).c_str(), decode_figure, bytes, std::size_t{65536})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("open_to_frame/" + name).c_str(), open_figure, name)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
  const std::string& largest = figures.front().second;
  benchmark::RegisterBenchmark("printout/laserjet_300", print_figure_bytes, largest, qf::PRINTER_HP_LASERJET)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("printout/epson_24_pin", print_figure_bytes, largest, qf::PRINTER_EPSON_24_PIN)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
