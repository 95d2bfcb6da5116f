#include "tools/qfmkdisc/image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

#include "format/clip_format.h"
#include "format/wav_format.h"

extern char** environ;

namespace qfmkdisc {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t DATA_BLOCK = 2048;
constexpr std::size_t RAW_SECTOR = 2352;
constexpr std::uint32_t LEAD_IN = 150;       // sector 0 lies at 00:02:00
constexpr std::uint32_t PREGAP = 150;        // two seconds of silence before the audio track
constexpr int SECTORS_PER_SECOND = 75;

// Runs a program (no shell) with its output sent to `log`; its exit status, or -1.
int run(const std::vector<std::string>& argv, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string slurp(const fs::path& p) {
  std::string text;
  if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// --- Mode 1 sectors: sync, header, data, EDC (CRC over the first 2064 bytes) and the P and Q
// parity of the Reed-Solomon product code over header and data, as a drive checks them. ---

struct SectorCodes {
  std::array<std::uint8_t, 256> f{}, b{};
  std::array<std::uint32_t, 256> edc{};
  SectorCodes() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const std::uint32_t j = (i << 1) ^ ((i & 0x80) ? 0x11D : 0);
      f[i] = static_cast<std::uint8_t>(j);
      b[i ^ j] = static_cast<std::uint8_t>(i);
      std::uint32_t e = i;
      for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0);
      edc[i] = e;
    }
  }
  void parity(const std::uint8_t* src, std::size_t major_count, std::size_t minor_count, std::size_t major_mult,
              std::size_t minor_inc, std::uint8_t* dest) const {
    const std::size_t size = major_count * minor_count;
    for (std::size_t major = 0; major < major_count; ++major) {
      std::size_t index = (major >> 1) * major_mult + (major & 1);
      std::uint8_t a = 0, c = 0;
      for (std::size_t minor = 0; minor < minor_count; ++minor) {
        const std::uint8_t t = src[index];
        index += minor_inc;
        if (index >= size) index -= size;
        a ^= t;
        c ^= t;
        a = f[a];
      }
      a = b[f[a] ^ c];
      dest[major] = a;
      dest[major + major_count] = a ^ c;
    }
  }
  // A raw data sector: mode 1 (sync, header, the 2048 bytes, EDC, P and Q parity), or mode 2
  // form 1 (a subheader before the 2048 bytes, the EDC over subheader and data, the parity
  // computed with the header taken as zero, as the standard has it for mode 2).
  void sector(std::uint32_t sector, const char* data, bool mode2, std::uint8_t* out) const {
    std::memset(out, 0, RAW_SECTOR);
    std::memset(out + 1, 0xFF, 10);
    const std::uint32_t at = sector + LEAD_IN;
    auto bcd = [](std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); };
    const std::uint8_t header[4] = {bcd(at / (60 * SECTORS_PER_SECOND)), bcd(at / SECTORS_PER_SECOND % 60),
                                    bcd(at % SECTORS_PER_SECOND), static_cast<std::uint8_t>(mode2 ? 2 : 1)};
    std::size_t edc_from = 0, edc_to = 2064;
    if (mode2) {
      // Subheader, twice: file 0, channel 0, submode "data", coding 0.
      out[18] = out[22] = 0x08;
      std::memcpy(out + 24, data, DATA_BLOCK);
      edc_from = 16;
      edc_to = 2072;
    } else {
      std::memcpy(out + 12, header, 4);
      std::memcpy(out + 16, data, DATA_BLOCK);
    }
    std::uint32_t e = 0;
    for (std::size_t i = edc_from; i < edc_to; ++i) e = (e >> 8) ^ edc[(e ^ out[i]) & 0xFF];
    for (int i = 0; i < 4; ++i) out[edc_to + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(e >> (8 * i));
    parity(out + 12, 86, 24, 2, 86, out + 2076);   // P
    parity(out + 12, 52, 43, 86, 88, out + 2248);  // Q
    std::memcpy(out + 12, header, 4);
  }
};

std::string msf(std::uint32_t frames) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", frames / (60 * SECTORS_PER_SECOND), frames / SECTORS_PER_SECOND % 60,
                frames % SECTORS_PER_SECOND);
  return b;
}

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

bool write_all(std::FILE* f, const void* p, std::size_t n) { return std::fwrite(p, 1, n, f) == n; }

}  // namespace

int write_iso_image(const fs::path& disc, const fs::path& iso, std::string& error, std::uint32_t first_sector) {
  const fs::path partial = iso.string() + ".partial";
  const fs::path log = iso.string() + ".log";
  std::vector<std::string> argv{"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-V", "QUILLFINDER"};
  // A volume that lies further on the disc is mastered as a later session's, at its sectors.
  if (first_sector != 0) argv.insert(argv.end(), {"-C", "0," + std::to_string(first_sector)});
  argv.insert(argv.end(), {"-o", partial.string(), disc.string()});
  const int rc = run(argv, log);
  std::error_code ec;
  if (rc != 0) {
    error = rc < 0 ? "cannot run xorriso (package xorriso)" : "xorriso: " + slurp(log);
    fs::remove(partial, ec);
    fs::remove(log, ec);
    return -1;
  }
  fs::remove(log, ec);
  fs::rename(partial, iso, ec);
  if (ec) {
    error = "cannot write " + iso.string();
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
  const fs::path iso = cue.parent_path() / (stem + ".bin.iso");
  // With the audio first, the data track starts after the last clip and its pregap.
  const std::uint32_t audio_end = audio_first ? clips.back().first + clips.back().sectors : 0;
  const std::uint32_t data_start = audio_first ? audio_end + PREGAP : 0;
  if (write_iso_image(disc, iso, error, data_start) != 0) return -1;

  std::error_code ec;
  const auto iso_bytes = fs::file_size(iso, ec);
  const auto data_sectors = static_cast<std::uint32_t>(iso_bytes / DATA_BLOCK);
  const std::uint32_t audio_start = audio_first ? 0 : data_sectors + PREGAP;
  if (!clips.empty() && clips.front().first < audio_start) {
    error = clips.front().wav.string() + ": starts at sector " + std::to_string(clips.front().first) +
            ", inside the data track; the audio track starts at sector " + std::to_string(audio_start) + " (" +
            msf(audio_start + LEAD_IN) + ")";
    fs::remove(iso, ec);
    return -1;
  }

  // Each BIN file is written beside its name and moved into place once all are whole.
  std::vector<fs::path> bins;
  std::FILE* out = nullptr;
  bool ok = true;
  auto begin_file = [&](int track) {
    if (!bins.empty() && (!layout.bin_per_track || !ok)) return;
    if (out && std::fclose(out) != 0) ok = false;
    bins.push_back(bin_of(track));
    out = std::fopen((bins.back().string() + ".partial").c_str(), "wb");
    ok = ok && out != nullptr;
  };
  std::FILE* in = std::fopen(iso.c_str(), "rb");
  ok = in != nullptr;
  std::uint32_t at = 0;  // the sector written next
  const SectorCodes codes;
  std::vector<char> block(DATA_BLOCK);
  std::vector<std::uint8_t> raw(RAW_SECTOR);
  const int data_track = audio_first ? 2 : 1;
  auto write_data_track = [&] {
    begin_file(data_track);
    // The pregap of a data track that follows audio is empty data sectors.
    std::fill(block.begin(), block.end(), '\0');
    for (; ok && at < data_start; ++at) {
      codes.sector(at, block.data(), layout.mode2, raw.data());
      ok = write_all(out, raw.data(), RAW_SECTOR);
    }
    for (std::uint32_t s = 0; ok && s < data_sectors; ++s, ++at) {
      ok = std::fread(block.data(), 1, DATA_BLOCK, in) == DATA_BLOCK;
      codes.sector(at, block.data(), layout.mode2, raw.data());
      ok = ok && write_all(out, raw.data(), RAW_SECTOR);
    }
  };
  // The audio track, its pregap first: silence up to each clip, then its samples.
  const std::vector<std::uint8_t> silence(RAW_SECTOR, 0);
  auto pad_to = [&](std::uint32_t sector) {
    for (; ok && at < sector; ++at) ok = write_all(out, silence.data(), RAW_SECTOR);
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
      ok = ok && wav && write_all(out, samples.data(), samples.size());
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
  if (in) std::fclose(in);
  fs::remove(iso, ec);
  if (out && std::fclose(out) != 0) ok = false;
  for (const fs::path& bin : bins) {
    if (ok) fs::rename(bin.string() + ".partial", bin, ec);
    if (!ok || ec) {
      error = "cannot write " + bin.string();
      ok = false;
      fs::remove(bin.string() + ".partial", ec);
    }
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
  std::FILE* sheet = std::fopen(cue.c_str(), "wb");
  if (!sheet || !write_all(sheet, text.data(), text.size()) || std::fclose(sheet) != 0) {
    error = "cannot write " + cue.string();
    return -1;
  }
  return 0;
}

}  // namespace qfmkdisc
