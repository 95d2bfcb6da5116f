#include "tools/qfmkdisc/image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <span>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "format/cd_sector.h"
#include "format/clip_format.h"
#include "format/wav_format.h"
#include "platform/leftovers.h"
#include "platform/safe_file.h"

extern char** environ;

namespace qfmkdisc {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t DATA_BLOCK = 2048;
// A data sector is 12 sync + 4 header + 2048 data + 4 EDC + 8 zero + 276 parity bytes. The same
// 2352 bytes hold 1/75 second of sound: 44100 * 4 / 75.
constexpr std::size_t RAW_SECTOR = 2352;
constexpr std::uint32_t LEAD_IN = 150;       // sector 0 lies at 00:02:00
constexpr std::uint32_t PREGAP = 150;        // two seconds of silence before the audio track
constexpr int SECTORS_PER_SECOND = 75;

// Runs a program (no shell), its standard output handed to `output` as it comes and the start
// of its error output kept in `errors`: its exit status, or -1 (also when `output` refuses).
// While it runs it is registered, so that a signal that ends the builder ends it too.
int run(const std::vector<std::string>& argv, const std::function<bool(const char*, std::size_t)>& output,
        std::string& errors) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    return -1;
  }
  const qf::platform::Leftover helper = qf::platform::Leftover::child(pid);
  bool refused = false;
  std::vector<char> buffer(1 << 20);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(p.fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        p.fd = -1;
        --open;
      } else if (p.fd == out[0]) {
        refused = refused || !output(buffer.data(), static_cast<std::size_t>(n));
      } else if (errors.size() < 4096) {
        errors.append(buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(n), 4096 - errors.size()));
      }
    }
  }
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (refused || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Sectors gathered into large writes to the file they go to.
class SectorWriter {
 public:
  explicit SectorWriter(qf::platform::SafeFile& file) : file_(&file) {}
  bool write(const void* data, std::size_t size) {
    run_.append(static_cast<const char*>(data), size);
    return run_.size() < RUN || flush();
  }
  bool flush() {
    const bool ok = file_->write(run_);
    run_.clear();
    return ok;
  }

 private:
  static constexpr std::size_t RUN = 1 << 20;
  qf::platform::SafeFile* file_;
  std::string run_;
};

// The ISO 9660 volume of a disc folder, from xorriso, into `out`.
bool master_volume(const fs::path& disc, std::uint32_t first_sector,
                   const std::function<bool(const char*, std::size_t)>& out, std::string& error) {
  std::vector<std::string> argv{"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-V", "QUILLFINDER"};
  // A volume that lies further on the disc is mastered as a later session's, at its sectors.
  if (first_sector != 0) argv.insert(argv.end(), {"-C", "0," + std::to_string(first_sector)});
  argv.insert(argv.end(), {"-o", "-", disc.string()});
  std::string errors;
  const int rc = run(argv, out, errors);
  if (rc == 0) return true;
  error = rc < 0 && errors.empty() ? "cannot run xorriso (package xorriso)" : "xorriso: " + errors;
  return false;
}

// Formats a frame count as it stands, without adding the lead-in: 166 gives 00:02:16. Cue sheet
// times count from the start of the BIN file, so only the message for the user adds LEAD_IN.
std::string msf(std::uint32_t frames) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", frames / (60 * SECTORS_PER_SECOND), frames / SECTORS_PER_SECOND % 60,
                frames % SECTORS_PER_SECOND);
  return b;
}

// One WAV file and its place on the disc. The samples may fill less than `sectors`; the rest is
// written as silence.
struct Clip {
  fs::path wav;
  std::uint32_t first = 0;  // sector
  std::uint32_t sectors = 0;
  long data_offset = 0;
  std::uint32_t data_bytes = 0;
};

// Where a WAV's samples are; an error for anything but 44.1 kHz 16-bit stereo PCM.
bool read_wav(Clip& clip, std::string& error) {
  std::ifstream in(clip.wav, std::ios::binary | std::ios::ate);
  const auto size = static_cast<long>(in.tellg());
  const auto read = [&in](std::uint64_t offset, std::span<std::uint8_t> bytes) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
  };
  const qf::WavSamples samples = qf::find_wav_samples(read, size < 0 ? 0 : static_cast<std::uint64_t>(size));
  auto bad = [&](const std::string& why) {
    error = clip.wav.string() + ": " + why;
    return false;
  };
  switch (samples.fault) {
    case qf::WavFault::none: break;
    case qf::WavFault::not_wav: return bad("not a WAV file");
    case qf::WavFault::no_samples: return bad("no sound data");
    case qf::WavFault::damaged_format: return bad("a damaged format chunk");
    case qf::WavFault::not_cd_audio:
      return bad("the audio track takes 44.1 kHz 16-bit stereo PCM (sox IN -r 44100 -c 2 -b 16 OUT.wav)");
    case qf::WavFault::samples_before_format: return bad("sound data before its format");
  }
  clip.data_offset = static_cast<long>(samples.offset);
  clip.data_bytes = static_cast<std::uint32_t>(samples.bytes);
  clip.sectors = static_cast<std::uint32_t>((clip.data_bytes + RAW_SECTOR - 1) / RAW_SECTOR);
  return true;
}

// The WAV files of the audio folder, each at the sector its name gives, in disc order.
bool audio_clips(const fs::path& folder, std::vector<Clip>& clips, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".wav") continue;
    const std::string stem = entry.path().stem().string();
    const std::optional<qf::ClipName> clip = stem.size() == 8 ? qf::decode_clip_name(name) : std::nullopt;
    if (!clip || clip->seconds >= 60) {
      error = entry.path().string() + ": a WAV file of the audio folder is named by its clip, MMSSTDDD.wav";
      return false;
    }
    Clip c;
    c.wav = entry.path();
    // The sector the player starts the clip at.
    const long first = qf::clip_start_sector(*clip);
    if (first < 0) {
      error = entry.path().string() + ": a clip cannot start before 00:02.0";
      return false;
    }
    c.first = static_cast<std::uint32_t>(first);
    if (!read_wav(c, error)) return false;
    // The clip plays its whole length: a shorter recording is followed by silence.
    const auto length = static_cast<std::uint32_t>(clip->length * qf::CD_SECTORS_PER_SECOND);
    c.sectors = std::max(c.sectors, length);
    clips.push_back(c);
  }
  if (ec) {
    error = "cannot read " + folder.string();
    return false;
  }
  std::sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < clips.size(); ++i)
    if (clips[i].first < clips[i - 1].first + clips[i - 1].sectors) {
      error = clips[i].wav.string() + ": starts before " + clips[i - 1].wav.filename().string() + " has ended";
      return false;
    }
  return true;
}

}  // namespace

int write_iso_image(const fs::path& disc, const fs::path& iso, std::string& error, std::uint32_t first_sector) {
  qf::platform::remove_stale_files(iso.parent_path(), iso.filename().string());
  qf::platform::SafeFile out = qf::platform::SafeFile::create(iso);
  if (!out) {
    error = "cannot write " + iso.string() + ": " + out.error();
    return -1;
  }
  SectorWriter sectors(out);
  const auto take = [&sectors](const char* data, std::size_t size) { return sectors.write(data, size); };
  if (!master_volume(disc, first_sector, take, error)) {
    if (!out.error().empty()) error = "cannot write " + iso.string() + ": " + out.error();
    return -1;
  }
  if (!sectors.flush() || !out.commit()) {
    error = "cannot write " + iso.string() + ": " + out.error();
    return -1;
  }
  return 0;
}

int write_cue_image(const fs::path& disc, const fs::path& audio_folder, const fs::path& cue, std::string& error,
                    CueLayout layout) {
  std::vector<Clip> clips;
  if (!audio_clips(audio_folder, clips, error)) return -1;
  const bool audio_first = layout.order == TrackOrder::audio_first;
  if (audio_first && clips.empty()) {
    error = "the audio goes first only on a disc with WAV files in " + audio_folder.string();
    return -1;
  }
  // The BIN files: one for the disc, or one a track.
  const std::string stem = cue.stem().string();
  auto bin_of = [&](int track) {
    return cue.parent_path() / (layout.bin_per_track ? stem + " (Track " + std::to_string(track) + ").bin" : stem + ".bin");
  };
  const fs::path folder = cue.has_parent_path() ? cue.parent_path() : fs::path(".");
  // With the audio first, the data track starts after the last clip and its pregap.
  const std::uint32_t audio_end = audio_first ? clips.back().first + clips.back().sectors : 0;
  const std::uint32_t data_start = audio_first ? audio_end + PREGAP : 0;
  // The volume is mastered into scratch space that has no name, so nothing of it outlives the
  // build however it ends; the data track's sectors are made from it.
  std::string scratch_error;
  const int volume = qf::platform::open_scratch_file(folder, scratch_error);
  if (volume < 0) {
    error = "cannot write " + cue.string() + ": " + scratch_error;
    return -1;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } volume_closer{volume};
  std::uint64_t volume_bytes = 0;
  const auto keep = [&](const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::write(volume, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        scratch_error = std::strerror(n < 0 ? errno : ENOSPC);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    volume_bytes += size;
    return true;
  };
  if (!master_volume(disc, data_start, keep, error)) {
    if (!scratch_error.empty()) error = "cannot write " + cue.string() + ": " + scratch_error;
    return -1;
  }

  const auto data_sectors = static_cast<std::uint32_t>(volume_bytes / DATA_BLOCK);
  const std::uint32_t audio_start = audio_first ? 0 : data_sectors + PREGAP;
  if (!clips.empty() && clips.front().first < audio_start) {
    error = clips.front().wav.string() + ": starts at sector " + std::to_string(clips.front().first) +
            ", inside the data track; the audio track starts at sector " + std::to_string(audio_start) + " (" +
            msf(audio_start + LEAD_IN) + ")";
    return -1;
  }

  // Each BIN file goes through the one writer and takes its name once all are whole.
  qf::platform::remove_stale_files(folder, cue.filename().string());
  std::vector<fs::path> bins;
  std::vector<qf::platform::SafeFile> files;
  files.reserve(2);
  std::optional<SectorWriter> out;
  bool ok = true;
  auto begin_file = [&](int track) {
    if (!bins.empty() && (!layout.bin_per_track || !ok)) return;
    if (out) ok = out->flush() && ok;
    bins.push_back(bin_of(track));
    qf::platform::remove_stale_files(folder, bins.back().filename().string());
    files.push_back(qf::platform::SafeFile::create(bins.back()));
    ok = ok && files.back().is_open();
    out.emplace(files.back());
  };
  std::uint64_t read_at = 0;
  auto read_block = [&](char* into) {
    std::size_t done = 0;
    while (done < DATA_BLOCK) {
      const ssize_t n = ::pread(volume, into + done, DATA_BLOCK - done, static_cast<off_t>(read_at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    read_at += DATA_BLOCK;
    return true;
  };
  std::uint32_t at = 0;  // the sector written next
  std::vector<char> block(DATA_BLOCK);
  std::vector<std::uint8_t> raw(RAW_SECTOR);
  const int data_track = audio_first ? 2 : 1;
  auto write_data_track = [&] {
    begin_file(data_track);
    // The pregap of a data track that follows audio is empty data sectors.
    std::fill(block.begin(), block.end(), '\0');
    for (; ok && at < data_start; ++at) {
      qf::encode_data_sector(at, reinterpret_cast<const std::uint8_t*>(block.data()), layout.mode2, raw.data());
      ok = out->write(raw.data(), RAW_SECTOR);
    }
    for (std::uint32_t s = 0; ok && s < data_sectors; ++s, ++at) {
      ok = read_block(block.data());
      qf::encode_data_sector(at, reinterpret_cast<const std::uint8_t*>(block.data()), layout.mode2, raw.data());
      ok = ok && out->write(raw.data(), RAW_SECTOR);
    }
  };
  // The audio track, its pregap first: silence up to each clip, then its samples.
  const std::vector<std::uint8_t> silence(RAW_SECTOR, 0);
  auto pad_to = [&](std::uint32_t sector) {
    for (; ok && at < sector; ++at) ok = out->write(silence.data(), RAW_SECTOR);
  };
  auto write_audio_track = [&] {
    if (clips.empty()) return;
    begin_file(audio_first ? 1 : 2);
    pad_to(audio_start);
    for (const Clip& c : clips) {
      pad_to(c.first);
      std::ifstream wav(c.wav, std::ios::binary);
      wav.seekg(c.data_offset);
      std::vector<char> samples(static_cast<std::size_t>(c.sectors) * RAW_SECTOR, 0);
      wav.read(samples.data(), c.data_bytes);
      ok = ok && wav && out->write(samples.data(), samples.size());
      at += c.sectors;
    }
  };
  if (audio_first) {
    write_audio_track();
    write_data_track();
  } else {
    write_data_track();
    write_audio_track();
  }
  if (out) ok = out->flush() && ok;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ok && files[i].commit()) continue;
    const std::string why = files[i].error();
    error = "cannot write " + bins[i].string() + (why.empty() ? "" : ": " + why);
    ok = false;
    for (qf::platform::SafeFile& f : files) f.discard();
    break;
  }
  if (!ok) return -1;

  // Every FILE's INDEX times count from its own start.
  const std::string data_mode = layout.mode2 ? "MODE2/2352" : "MODE1/2352";
  const std::uint32_t second_file_start = layout.bin_per_track ? (audio_first ? audio_end : data_sectors) : 0;
  auto file_line = [&](int track) { return "FILE \"" + bin_of(track).filename().string() + "\" BINARY\n"; };
  std::string text = file_line(1);
  if (audio_first) {
    text += "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    if (layout.bin_per_track) text += file_line(2);
    text += "  TRACK 02 " + data_mode + "\n    INDEX 00 " + msf(audio_end - second_file_start) + "\n    INDEX 01 " +
            msf(data_start - second_file_start) + "\n";
  } else {
    text += "  TRACK 01 " + data_mode + "\n    INDEX 01 00:00:00\n";
    if (!clips.empty()) {
      if (layout.bin_per_track) text += file_line(2);
      text += "  TRACK 02 AUDIO\n    INDEX 00 " + msf(data_sectors - second_file_start) + "\n    INDEX 01 " +
              msf(audio_start - second_file_start) + "\n";
    }
  }
  std::string why;
  if (!qf::platform::write_file_whole(cue, text, why)) {
    error = "cannot write " + cue.string() + ": " + why;
    return -1;
  }
  return 0;
}

int build_disc_image(const fs::path& source, const fs::path& target, const BuildOptions& options, CueLayout layout,
                     std::string& error, BuildSummary* summary) {
  std::string ext = target.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The disc folder the image is made from: a hidden working folder of its own, marked in use,
  // removed with the image written or by a signal that ends the build, and found by the next
  // build of the same target after a kill -9.
  const std::string prefix = "." + target.filename().string() + ".disc.";
  qf::platform::remove_stale_folders(parent, prefix);
  const std::string name = prefix + std::to_string(::getpid());
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) {
    error = parent.string() + ": " + std::strerror(errno);
    return -1;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } parent_closer{parent_fd};
  qf::platform::Leftover leftover = qf::platform::Leftover::folder(parent_fd, name);
  const fs::path folder = parent / name;
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (::mkdirat(parent_fd, name.c_str(), 0700) != 0) {
    error = folder.string() + ": " + std::strerror(errno);
    return -1;
  }
  const int in_use = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  qf::platform::mark_in_use(in_use);
  // The disc is built inside it (its own working folder too), so that one folder holds all.
  int rc = build_disc(source, folder / "disc", options, error, summary);
  if (rc == 0)
    rc = ext == ".iso" ? write_iso_image(folder / "disc", target, error)
                       : write_cue_image(folder / "disc", source / "audio", target, error, layout);
  if (in_use >= 0) ::close(in_use);
  fs::remove_all(folder, ec);
  leftover.release();
  return rc;
}

}  // namespace qfmkdisc
