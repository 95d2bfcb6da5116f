// The image benchmark: what it costs to open the demo disc and read every one of its files, from
// its cue sheet with the BIN file and from CHDs that chdman createcd makes of that sheet. Each
// run is a child process of its own, so that its peak memory is its own: it opens the image as
// a drive does (the layout and the ISO 9660 volume), lists every directory and reads every file
// whole in 32 KB reads. A cold run first drops the image's files from the page cache
// (posix_fadvise), a warm run follows a run that read them. Times are medians.
//
// At its first run it makes the CHDs under QF_BENCH_DATA/images.
//
// Usage: qf_image_bench [--reps N]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/chd_codecs.h"
#include "platform/disc_drives.h"
#include "platform/host/host_modules.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  const char* what;
  fs::path path;
  std::vector<fs::path> files;  // what a cold run drops from the page cache
};

struct Result {
  double open_ms = 0, read_ms = 0;
  std::uint64_t bytes = 0, files = 0;
  long peak_kb = 0;
  bool ok = false;
};

void drop_from_cache(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// One pass, in this process.
Result read_everything(const fs::path& image) {
  using clock = std::chrono::steady_clock;
  Result r;
  qf::platform::ImageCodecs codecs{[]() -> std::shared_ptr<qf::platform::ChdCodecs> {
    return qf::platform::open_host_module<qf::platform::ChdCodecs>({QF_MODULE_DIR}, "qf-chd-codecs.so",
                                                                   "qf_make_chd_codecs");
  }};
  const auto start = clock::now();
  std::string error;
  const qf::platform::ImageKind* kind = qf::platform::image_kind_of(image);
  std::vector<std::string> notes;
  std::unique_ptr<qf::platform::DiscImage> disc =
      kind ? qf::platform::open_image_volume(*kind, image, codecs, error, notes) : nullptr;
  const auto opened = clock::now();
  if (!disc) {
    std::fprintf(stderr, "%s: %s\n", image.c_str(), error.c_str());
    return r;
  }
  std::vector<char> buffer(32 * 1024);
  std::deque<std::string> folders{""};
  while (!folders.empty()) {
    const std::string folder = folders.front();
    folders.pop_front();
    const auto* entries = disc->list(folder);
    if (!entries) return r;
    for (const qf::platform::DiscEntry& e : *entries) {
      if (e.directory) {
        folders.push_back(folder.empty() ? e.name : folder + "/" + e.name);
        continue;
      }
      for (std::uint64_t at = 0; at < e.size;) {
        const long n = disc->read(e, at, buffer.data(), static_cast<long>(buffer.size()));
        if (n <= 0) return r;
        at += static_cast<std::uint64_t>(n);
        r.bytes += static_cast<std::uint64_t>(n);
      }
      ++r.files;
    }
  }
  const auto done = clock::now();
  r.open_ms = std::chrono::duration<double, std::milli>(opened - start).count();
  r.read_ms = std::chrono::duration<double, std::milli>(done - opened).count();
  r.ok = true;
  return r;
}

// One pass in a child process; its peak resident size too.
Result child_pass(const Image& image, bool cold) {
  if (cold)
    for (const fs::path& f : image.files) drop_from_cache(f);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    Result r = read_everything(image.path);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    r.peak_kb = usage.ru_maxrss;
    (void)!::write(pipe_fds[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  Result r;
  if (::read(pipe_fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--reps") == 0) reps = std::max(1, std::atoi(argv[++i]));
  const fs::path demo = QF_DEMO_DISC, cue = demo.string() + ".cue", bin = demo.string() + ".bin";
  const fs::path data = fs::path(QF_BENCH_DATA) / "images";
  fs::create_directories(data);
  std::vector<Image> images{{"cue sheet and BIN", cue, {cue, bin}}};
  for (const char* codecs : {"", "cdlz", "cdzl", "none"}) {
    const fs::path chd = data / (std::string("demo-disc") + (*codecs ? "-" : "") + codecs + ".chd");
    if (!fs::exists(chd) || fs::last_write_time(chd) < fs::last_write_time(bin)) {
      const std::string command = "chdman createcd -f -i '" + cue.string() + "' -o '" + chd.string() + "'" +
                                  (*codecs ? std::string(" -c ") + codecs : std::string()) + " >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "qf_image_bench: %s failed\n", command.c_str());
        return 1;
      }
    }
    images.push_back({*codecs ? codecs : "CHD, chdman's codecs", chd, {chd}});
  }
  std::printf("%-22s %10s %9s %12s %12s %12s %10s\n", "image", "file MB", "open ms", "cold ms", "warm ms", "files, MB",
              "peak MB");
  for (const Image& image : images) {
    std::vector<double> open, cold, warm;
    Result last;
    long peak = 0;
    for (int i = 0; i < reps; ++i) {
      const Result c = child_pass(image, true), w = child_pass(image, false);
      if (!c.ok || !w.ok) {
        std::fprintf(stderr, "qf_image_bench: %s cannot be read\n", image.path.c_str());
        return 1;
      }
      open.push_back(c.open_ms);
      cold.push_back(c.open_ms + c.read_ms);
      warm.push_back(w.open_ms + w.read_ms);
      peak = std::max({peak, c.peak_kb, w.peak_kb});
      last = w;
    }
    std::uintmax_t size = 0;
    for (const fs::path& f : image.files) size += fs::file_size(f);
    std::printf("%-22s %10.1f %9.2f %12.1f %12.1f %6llu, %4.1f %10.1f\n", image.what, static_cast<double>(size) / 1e6,
                median(open), median(cold), median(warm), static_cast<unsigned long long>(last.files),
                static_cast<double>(last.bytes) / 1e6, static_cast<double>(peak) / 1024);
  }
  return 0;
}
