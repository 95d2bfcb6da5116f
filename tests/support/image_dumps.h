#pragma once
// A disc as a cue sheet and its BIN files (as the disc builder writes them: raw 2352-byte
// sectors, a BIN for the disc or one a track, no PREGAP lines) turned into the other kinds of
// image that collections hold: a CloneCD set, a cdrdao table of contents, a Nero image, an
// Alcohol descriptor with its sectors. Each writer is small and writes the kind as its own
// program lays it out, so that the readers meet the bytes they meet in the wild.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qf::test {

struct DumpTrack {
  int number = 0;
  bool audio = false;
  bool mode2 = false;         // a data track in mode 2 form 1 sectors
  std::uint32_t pregap = 0;   // disc address of its INDEX 00 (its INDEX 01 when it has none)
  std::uint32_t start = 0;    // of its INDEX 01
  std::uint32_t end = 0;      // the sector after its last
};

class Dump {
 public:
  // The disc of a cue sheet the builder wrote.
  explicit Dump(const std::filesystem::path& cue);
  const std::vector<DumpTrack>& tracks() const { return tracks_; }
  std::uint32_t sectors() const { return sectors_; }
  // Calls `each` with the 2352 bytes of every sector from `first` on, `count` of them.
  void for_each_sector(std::uint32_t first, std::uint32_t count, const std::function<void(const char*)>& each) const;

 private:
  std::vector<std::filesystem::path> bins_;
  std::vector<std::uint32_t> bin_sectors_;
  std::vector<DumpTrack> tracks_;
  std::uint32_t sectors_ = 0;
};

// NAME.ccd, NAME.img and (when `subcode`) NAME.sub beside it.
void write_clonecd(const Dump& dump, const std::filesystem::path& ccd, bool subcode = true);

// How a cdrdao table gives the disc:
// - one_file: every track a FILE line over NAME.bin, the disc from sector 0 on (raw data, and
//   audio samples high byte first), as libcdio reads a table;
// - read_cd: the same file as cdrdao's reading of a disc writes it: DATAFILE lines with their
//   lengths, FILE lines with #offsets, CATALOG, CD_TEXT blocks, ISRC and INDEX lines;
// - cooked_wave: the data track's user data (MODE1, MODE2_FORM1) in NAME.data, the audio as
//   the samples of NAME.wav counted in samples, the pregaps as PREGAP lines.
enum class TocStyle { one_file, read_cd, cooked_wave };
void write_cdrdao_toc(const Dump& dump, const std::filesystem::path& toc, TocStyle style = TocStyle::one_file);

// How a Nero image holds a data track's sectors: raw, their user data alone, or (a mode 2
// track) each after its sync and header.
enum class NrgData { raw, cooked, mode2_2336 };
struct NrgForm {
  int version = 2;               // 2: NER5, DAOX, CUEX; 1: NERO, DAOI, CUES
  NrgData data = NrgData::raw;
  bool one_at_a_time = false;    // the tracks as written one at a time (ETN2 / ETNF, no cue points)
};
void write_nrg(const Dump& dump, const std::filesystem::path& nrg, NrgForm form = {});

struct MdsForm {
  bool star_name = true;   // the file named "*.mdf", else by its name
  bool wide_name = false;  // the name in UTF-16
};
// NAME.mds and NAME.mdf.
void write_mds(const Dump& dump, const std::filesystem::path& mds, MdsForm form = {});

// What libcdio reads of a form: nothing (not a kind it reads), its tracks' starts, or those and
// the bytes of its tracks. (Its Nero reader reads the bytes of 2336-byte sectors only; its
// cdrdao reader finds a track where its stretch begins in the file, so only in a table of one
// file in disc order, and it reads no #offset.)
enum class Libcdio { none, tracks, bytes };

// A kind of image in one of its forms, made from a disc's cue sheet.
struct ImageForm {
  std::string name;   // how the tests name it: "nrg-version-1"
  std::string file;   // the image's name, beside the cue sheet
  std::function<void(const Dump&, const std::filesystem::path& image)> make;
  Libcdio libcdio = Libcdio::none;
  bool mode2_only = false;  // a form only a mode 2 data track has
};
const std::vector<ImageForm>& image_forms();

// Every form of the disc of `cue` that fits it, made beside the cue sheet (once).
std::vector<std::pair<const ImageForm*, std::filesystem::path>> images_of(const std::filesystem::path& cue,
                                                                         const Dump& dump);

}  // namespace qf::test
