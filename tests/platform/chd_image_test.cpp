// CHD images as chdman createcd writes them, read against the cue sheet and BIN files they were
// made from (chdman is the independent writer, chdman extractcd the independent reader): the
// same tracks at the same sectors and the same bytes in every frame, whichever codec packed
// them; and damaged images refused with their reason, without a read outside the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/chd_hunk_map.h"
#include "platform/chd_image.h"
#include "platform/cue_tracks.h"
#include "platform/host/host_image_codecs.h"
#include "platform/image_file.h"
#include "platform/image_kinds.h"
#include "tests/support/chd_disc.h"
#include "tests/support/chd_writer.h"
#include "tests/support/command.h"
#include "tests/support/cue_image.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t FRAME = 2352;

ChdCodecsLoader host_codecs() { return host_image_codecs().chd; }

// The first `bytes` of each frame: a data track's whole raw sector, an audio track's samples.
std::string frames_of(const TrackPiece& p, std::size_t bytes) {
  std::string out(static_cast<std::size_t>(p.count) * bytes, '\0');
  for (std::int64_t k = 0; k < p.count; ++k)
    if (!p.file->read(p.offset + static_cast<std::uint64_t>(k) * p.stride, bytes, out.data() + static_cast<std::size_t>(k) * bytes))
      return "<cannot read frame " + std::to_string(k) + ": " + p.file->read_error() + ">";
  return out;
}

// The data track's user data and the audio, as the program reads them.
std::string data_track(const TrackLayout& layout) {
  std::string error;
  const auto track = layout_data_track(layout, "disc", error);
  if (!track) return "<" + error + ">";
  std::string out(std::size_t{track->end() - track->first()} * DATA_SECTOR, '\0');
  return track->read(track->first(), track->end() - track->first(), out.data()) ? out : "<" + track->read_error() + ">";
}
std::string audio(const TrackLayout& layout) {
  std::int64_t first = -1, end = 0;
  for (const TrackPiece& p : layout.pieces)
    if (p.audio) {
      if (first < 0) first = p.first;
      end = p.first + p.count;
    }
  std::string error;
  const auto track = layout_audio(layout, "disc", error);
  if (!track) return "<" + error + ">";
  const auto count = static_cast<std::uint32_t>(end - first);
  std::string out(std::size_t{count} * FRAME, '\0');
  return track->read(static_cast<std::uint32_t>(first), count, reinterpret_cast<std::uint8_t*>(out.data()))
             ? out
             : "<cannot read the audio>";
}

// The CHD lays the disc out as the sheet does, and every byte read from it is the BIN's (the
// whole of each frame the BIN holds).
void expect_same_disc(const TrackLayout& chd, const TrackLayout& cue, const std::string& what) {
  ASSERT_EQ(chd.pieces.size(), cue.pieces.size()) << what;
  for (std::size_t i = 0; i < chd.pieces.size(); ++i) {
    const TrackPiece &a = chd.pieces[i], &b = cue.pieces[i];
    EXPECT_EQ(std::tuple(a.first, a.count, a.audio, a.file == nullptr), std::tuple(b.first, b.count, b.audio, b.file == nullptr))
        << what << ", piece " << i;
    if (a.file && b.file && a.count == b.count) {
      const std::size_t bytes = std::min<std::size_t>(b.stride, FRAME);
      EXPECT_TRUE(frames_of(a, bytes) == frames_of(b, bytes)) << what << ", piece " << i;
    }
  }
  EXPECT_TRUE(data_track(chd) == data_track(cue)) << what;
  EXPECT_TRUE(audio(chd) == audio(cue)) << what;
}

TrackLayout cue_layout(const fs::path& cue) {
  std::string error;
  std::optional<TrackLayout> layout = lay_out_cue_sheet(cue, error);
  EXPECT_TRUE(layout) << error;
  return layout.value_or(TrackLayout{});
}

TrackLayout chd_layout(const fs::path& chd) {
  std::string error;
  std::optional<TrackLayout> layout = lay_out_chd_file(chd, host_codecs(), error);
  EXPECT_TRUE(layout) << chd << ": " << error;
  return layout.value_or(TrackLayout{});
}

TEST(ChdImage, EveryCodecGivesTheSectorsAndSamplesOfTheBin) {
  const struct {
    const char* builder_options;
    std::vector<std::string> codecs;
  } cases[] = {
      {"", {"", "cdlz", "cdzl", "cdfl", "cdzs", "none", "zlib", "lzma", "zstd", "flac"}},
      {"--bin-per-track --mode2", {"", "cdzl"}},
      {"--bin-per-track --audio-first", {""}},
  };
  for (const auto& c : cases) {
    const test::ChdDisc disc(c.builder_options);
    const TrackLayout cue = cue_layout(disc.cue);
    ASSERT_EQ(cue.pieces.size(), 2u) << c.builder_options;
    for (const std::string& codecs : c.codecs) {
      const std::string what = std::string("layout '") + c.builder_options + "', codec '" + codecs + "'";
      const fs::path chd = disc.chd(codecs);
      if (chd.empty()) continue;  // this chdman has no such codec
      expect_same_disc(chd_layout(chd), cue, what);
      // chdman's own reading of it is the BIN files again.
      const fs::path back = disc.t.path() / "back.bin";
      const auto r = test::run_command("chdman extractcd -f -i '" + chd.string() + "' -o '" +
                                       (disc.t.path() / "back.cue").string() + "' -ob '" + back.string() + "'");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(test::read_file(back) == disc.bins()) << what;
    }
  }
}

// The tracks of the one-BIN disc as the writer takes them.
std::vector<test::ChdTrackBytes> tracks_of(const test::ChdDisc& disc) {
  const std::string bin = disc.bins();
  const std::uint32_t audio_index_1 = test::cue_track_start(disc.cue, 2), pregap = 150;
  const std::size_t data_frames = audio_index_1 - pregap;
  test::ChdTrackBytes data{"MODE1_RAW", bin.substr(0, data_frames * FRAME)};
  test::ChdTrackBytes audio{"AUDIO", bin.substr(data_frames * FRAME), pregap, true};
  return {data, audio};
}

// What this chdman may not write: hunks packed with zstd, and the older track metadata (CHTR
// without the gaps, CHCD in binary), read from images the tests write.
TEST(ChdImage, ZstdHunksAndTheOlderTrackMetadata) {
  const test::ChdDisc disc;
  const TrackLayout cue = cue_layout(disc.cue);
  const test::TempFolder t;
  const struct {
    const char* codec;
    test::ChdTrackMetadata metadata;
    std::uint32_t hunk_frames;
  } cases[] = {
      {"cdzs", test::ChdTrackMetadata::cht2, 8},  {"cdzs", test::ChdTrackMetadata::chtr, 8},
      {"cdzl", test::ChdTrackMetadata::chcd, 8},  {"cdzs", test::ChdTrackMetadata::cht2, 1},
      {"cdzs", test::ChdTrackMetadata::cht2, 30}, {"", test::ChdTrackMetadata::cht2, 8},
  };
  for (const auto& c : cases) {
    test::ChdWriteOptions options;
    options.codec = c.codec;
    options.metadata = c.metadata;
    options.hunk_frames = c.hunk_frames;
    const fs::path chd = t.write("disc.chd", test::write_chd(tracks_of(disc), options).bytes);
    expect_same_disc(chd_layout(chd), cue,
                     std::string(c.codec) + ", metadata " + std::to_string(static_cast<int>(c.metadata)) + ", " +
                         std::to_string(c.hunk_frames) + " frames a hunk");
  }
}

// Gaps as cue sheets give them: a pregap that no file holds (PREGAP), a postgap, the pregap of a
// data track held in its file (INDEX 00), a track of 2048-byte sectors; chdman keeps them in the
// CHD's metadata, and the CHD's sectors lie where the sheet's do.
TEST(ChdImage, GapsAndPregapsLieWhereTheCueSheetPutsThem) {
  const test::ChdDisc disc("--bin-per-track");
  // The data track as 2048-byte sectors: the user data of each raw one.
  const std::string raw = test::read_file(disc.t.path() / "disc (Track 1).bin");
  std::string user;
  for (std::size_t at = 0; at + FRAME <= raw.size(); at += FRAME) user += raw.substr(at + 16, DATA_SECTOR);
  disc.t.write("data.iso", user);
  const char* data = "FILE \"disc (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  const char* audio = "FILE \"disc (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n";
  const std::vector<std::pair<const char*, std::string>> sheets = {
      {"a pregap no file holds", std::string(data) + audio + "    PREGAP 00:03:00\n    INDEX 01 00:00:00\n"},
      {"a postgap after the data", std::string(data) + "    POSTGAP 00:01:10\n" + audio + "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"},
      {"the audio first, the data's pregap in its file",
       std::string("FILE \"disc (Track 2).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") +
           "FILE \"disc (Track 1).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 00:00:30\n"},
      {"the first track's pregap in its file",
       "FILE \"disc (Track 2).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:40\n"},
      {"2048-byte sectors", std::string("FILE data.iso BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n") + audio +
                                "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"},
  };
  for (const auto& [what, text] : sheets) {
    const fs::path cue = disc.t.write("gaps.cue", text), chd = disc.t.path() / "gaps.chd";
    const auto r = test::run_command("chdman createcd -f -i '" + cue.string() + "' -o '" + chd.string() + "'");
    ASSERT_EQ(r.status, 0) << what << ": " << r.out;
    expect_same_disc(chd_layout(chd), cue_layout(cue), what);
  }
}

// A file that answers for every read it is asked, so that a test sees none leave the image.
class WatchedFile : public ByteSource {
 public:
  explicit WatchedFile(std::shared_ptr<ByteSource> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  const std::string& name() const override { return file_->name(); }
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    EXPECT_TRUE(offset <= size() && count <= size() - offset) << "a read of " << count << " bytes at " << offset;
    return file_->read(offset, count, into);
  }

 private:
  std::shared_ptr<ByteSource> file_;
};

// What a damaged image gives: the reason it cannot be opened, or the reason the first of its
// frames that cannot be read gives, every frame of every track read.
std::string first_refusal(const fs::path& chd, const ChdCodecsLoader& codecs = host_codecs()) {
  std::string error;
  std::shared_ptr<ImageFile> file = ImageFile::open(chd, chd.filename().string(), error);
  if (!file) return error;
  const std::optional<TrackLayout> layout = lay_out_chd(std::make_shared<WatchedFile>(file), codecs, error);
  if (!layout) return error;
  std::string frame(FRAME, '\0');
  for (const TrackPiece& p : layout->pieces)
    for (std::int64_t k = 0; p.file && k < p.count; ++k)
      if (!p.file->read(p.offset + static_cast<std::uint64_t>(k) * p.stride, FRAME, frame.data())) return p.file->read_error();
  return "";
}

void set_be(std::string& bytes, std::size_t at, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (count - 1 - i)) & 0xFF);
}
std::uint64_t be_at(const std::string& bytes, std::size_t at, int count) {
  std::uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(ChdImage, ADamagedImageIsRefusedWithItsReason) {
  const test::ChdDisc disc;
  const std::string made = test::read_file(disc.chd());
  const std::string huff = test::read_file(disc.chd("huff"));
  const std::vector<test::ChdTrackBytes> tracks = tracks_of(disc);
  const test::ChdFile written = test::write_chd(tracks);
  const std::size_t hunks = written.hunk_offsets.size(), hunk_bytes = 8 * 2448;
  const std::uint64_t second_entry = be_at(made, 124 + 8, 8);
  // A hunk of the first 8 frames packed from streams longer or shorter than its frames hold.
  auto repacked = [&](long more) {
    return [more](std::size_t h, std::string& packed) {
      if (h == 3) packed = test::pack_cd_streams("cdzs", std::string(8 * 2352 + static_cast<std::size_t>(more), 'x'),
                                                 std::string(8 * 96, '\0'), 8, 8 * 2448);
    };
  };
  auto write = [&](std::function<void(test::ChdWriteOptions&)> change) {
    test::ChdWriteOptions options;
    change(options);
    return test::write_chd(tracks, options).bytes;
  };
  auto edit = [](std::string bytes, std::function<void(std::string&)> change) {
    change(bytes);
    return bytes;
  };
  const std::string last = std::to_string(hunks - 1);
  // The data track's frames written with a first digit 9: more than the image holds.
  const std::string frames = "FRAMES:" + std::to_string(tracks[0].frames.size() / FRAME);
  std::string too_many = frames;
  too_many[7] = '9';
  const struct {
    const char* what;
    std::string bytes;
    std::string refusal;
  } cases[] = {
      {"no tag", "MComprHX" + made.substr(8), "disc.chd is not a CHD image"},
      {"cut after its tag", made.substr(0, 8), "disc.chd: its header is cut short"},
      {"cut inside its header", made.substr(0, 100), "disc.chd: its header is cut short"},
      {"of version 4", edit(made, [](std::string& b) { set_be(b, 12, 4, 4); }),
       "disc.chd is a CHD of version 4, which is not read: chdman copy -i disc.chd -o NEW.chd makes one of version 5"},
      {"of a hard disk's units", edit(made, [](std::string& b) { set_be(b, 60, 512, 4); }),
       "disc.chd is not the image of a CD (its units are not CD frames)"},
      {"hunks of no bytes", edit(made, [](std::string& b) { set_be(b, 56, 0, 4); }), "disc.chd: its header is damaged"},
      {"a size past any CD", edit(made, [](std::string& b) { set_be(b, 32, std::uint64_t{2448} << 20, 8); }),
       "disc.chd: its header is damaged"},
      {"packed with huff", huff,
       "disc.chd is packed with the codec 'huff', which is not read: chdman copy -i disc.chd -o NEW.chd -c cdlz,cdzl,cdfl "
       "packs it with those that are"},
      {"with a parent", edit(made, [](std::string& b) { b[110] = '\x01'; }),
       "disc.chd needs its parent CHD, which is not read: make it whole with chdman copy -i disc.chd -ip PARENT.chd -o "
       "WHOLE.chd"},
      {"a hunk from a parent", write([](test::ChdWriteOptions& o) { o.edit_map = [](auto& m) { m[5] = {6, 0, 40, 0}; }; }),
       "disc.chd needs its parent CHD, which is not read: make it whole with chdman copy -i disc.chd -ip PARENT.chd -o "
       "WHOLE.chd"},
      {"its map past the end", edit(made, [](std::string& b) { set_be(b, 40, b.size() + 10, 8); }),
       "disc.chd: its hunk map goes past the end of the file"},
      {"cut inside its map", made.substr(0, made.size() - 10), "disc.chd: its hunk map goes past the end of the file"},
      {"its map's CRC wrong", edit(made, [](std::string& b) { b[be_at(b, 40, 8) + 11] ^= 1; }),
       "disc.chd: its hunk map is damaged"},
      {"its map's bits scrambled", edit(made, [](std::string& b) { b[be_at(b, 40, 8) + 16] ^= '\xA5'; }),
       "disc.chd: its hunk map is damaged"},
      {"a hunk's length past the file",
       write([&](test::ChdWriteOptions& o) {
         o.edit_map = [&](auto& m) { m.back().length = static_cast<std::uint32_t>(hunk_bytes); };
       }),
       "disc.chd: hunk " + last + " lies past the end of the file"},
      {"a hunk's length past a hunk",
       write([&](test::ChdWriteOptions& o) { o.edit_map = [&](auto& m) { m[2].length = static_cast<std::uint32_t>(hunk_bytes) + 1; }; }),
       "disc.chd: hunk 2 in its hunk map is damaged"},
      {"a codec the header does not name", write([](test::ChdWriteOptions& o) { o.edit_map = [](auto& m) { m[0].kind = 2; }; }),
       "disc.chd: hunk 0 in its hunk map is damaged"},
      {"a copy of a later hunk", write([](test::ChdWriteOptions& o) { o.edit_map = [](auto& m) { m[1] = {5, 0, 4, 0}; }; }),
       "disc.chd: hunk 1 in its hunk map is damaged"},
      {"a copy of itself", write([](test::ChdWriteOptions& o) { o.edit_map = [](auto& m) { m[1] = {5, 0, 1, 0}; }; }),
       "disc.chd: hunk 1 in its hunk map is damaged"},
      {"a stored hunk past the end", write([](test::ChdWriteOptions& o) {
         o.codec = "";
         o.edit_map = [](auto& m) { m[3].offset = std::uint64_t{1} << 30; };
       }),
       "disc.chd: hunk 3 lies past the end of the file"},
      {"a stream that expands too far", write([&](test::ChdWriteOptions& o) { o.edit_hunk = repacked(100); }),
       "disc.chd: hunk 3 is damaged: it does not expand to the 19584 bytes of a hunk"},
      {"a stream that expands too little", write([&](test::ChdWriteOptions& o) { o.edit_hunk = repacked(-100); }),
       "disc.chd: hunk 3 is damaged: it does not expand to the 19584 bytes of a hunk"},
      {"a stream of noise",
       write([](test::ChdWriteOptions& o) { o.edit_hunk = [](std::size_t h, std::string& p) { if (h == 4) p = std::string(300, 'n'); }; }),
       "disc.chd: hunk 4 is damaged: it does not expand to the 19584 bytes of a hunk"},
      {"a hunk's bytes against their check", write([](test::ChdWriteOptions& o) { o.edit_map = [](auto& m) { m[6].crc ^= 1; }; }),
       "disc.chd: hunk 6 is damaged: its bytes do not match their check"},
      {"its metadata past the end", edit(made, [](std::string& b) { set_be(b, 48, b.size() - 4, 8); }),
       "disc.chd: its metadata goes past the end of the file"},
      {"its metadata in a loop", edit(made, [&](std::string& b) { set_be(b, second_entry + 8, 124, 8); }),
       "disc.chd: its metadata leads round in a loop"},
      {"an entry that leads to itself", edit(made, [](std::string& b) { set_be(b, 124 + 8, 124, 8); }),
       "disc.chd: its metadata leads round in a loop"},
      {"no metadata", edit(made, [](std::string& b) { set_be(b, 48, 0, 8); }), "disc.chd holds no CD tracks"},
      {"a track's text damaged", edit(made, [](std::string& b) { b.replace(b.find("FRAMES:"), 7, "FRAMEZ:"); }),
       "disc.chd: its track metadata is damaged"},
      {"tracks out of order", edit(made, [](std::string& b) { b.replace(b.find("TRACK:2"), 7, "TRACK:3"); }),
       "disc.chd: track 3 comes where track 2 should"},
      {"tracks longer than the image", edit(made, [&](std::string& b) { b.replace(b.find(frames), frames.size(), too_many); }),
       "disc.chd: its tracks hold more frames than the image"},
  };
  const test::TempFolder t;
  for (const auto& c : cases) {
    const fs::path chd = t.write("disc.chd", c.bytes);
    EXPECT_EQ(first_refusal(chd), c.refusal) << c.what;
  }
  // The image itself, undamaged, and the tests' own.
  EXPECT_EQ(first_refusal(t.write("disc.chd", made)), "");
  EXPECT_EQ(first_refusal(t.write("disc.chd", written.bytes)), "");
  // Without the decompressors, a packed image says so; an unpacked one needs none.
  const ChdCodecsLoader none = [] { return std::shared_ptr<ChdCodecs>(); };
  EXPECT_EQ(first_refusal(t.write("disc.chd", made), none),
            "disc.chd cannot be read: the decompressors of CHD images are not installed with this program");
  EXPECT_EQ(first_refusal(disc.chd("none"), none), "");
}

// chdman leaves out the sync and the parity of a sector whose parity it finds right (its ECC
// bitmap): the disc builder's sectors, mode 1 and mode 2, are all found right.
TEST(ChdImage, ChdmanFindsTheParityOfTheBuildersSectorsRight) {
  for (const char* options : {"", "--mode2"}) {
    const test::ChdDisc disc(options);
    const fs::path chd = disc.chd("cdzl");
    std::string error;
    std::shared_ptr<ImageFile> file = ImageFile::open(chd, "disc.chd", error);
    ASSERT_TRUE(file) << error;
    std::string header(124, '\0');
    ASSERT_TRUE(file->read(0, header.size(), header.data()));
    ChdMapShape shape;
    shape.offset = be_at(header, 40, 8);
    shape.hunk_bytes = static_cast<std::uint32_t>(be_at(header, 56, 4));
    shape.unit_bytes = 2448;
    shape.hunks = (be_at(header, 32, 8) + shape.hunk_bytes - 1) / shape.hunk_bytes;
    shape.compressed = true;
    shape.codecs = {true, false, false, false};
    const std::optional<std::vector<ChdHunk>> map = read_chd_hunk_map(*file, shape, "disc.chd", error);
    ASSERT_TRUE(map) << error;
    // The hunks of the data track's first 200 sectors: 8 frames each, one byte of their bitmap.
    for (std::size_t h = 0; h < 25; ++h) {
      const ChdHunk& hunk = (*map)[h];
      ASSERT_EQ(hunk.kind, ChdHunk::Kind::packed) << options << " hunk " << h;
      char bitmap = 0;
      ASSERT_TRUE(file->read(hunk.offset, 1, &bitmap));
      EXPECT_EQ(static_cast<unsigned char>(bitmap), 0xFF) << options << " hunk " << h;
    }
  }
}

TEST(ChdImage, KnownByItsTagAndItsName) {
  const test::ChdDisc disc;
  std::string error;
  auto chd = ImageFile::open(disc.chd(), "disc.chd", error);
  auto bin = ImageFile::open(disc.t.path() / "disc.bin", "disc.bin", error);
  ASSERT_TRUE(chd && bin) << error;
  EXPECT_TRUE(is_chd_image(*chd));
  EXPECT_FALSE(is_chd_image(*bin));
  const ImageKind* kind = image_kind_of("Some Disc.CHD");
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->name, "CHD image");
  EXPECT_EQ(kind->recognises, &is_chd_image);
}

}  // namespace
}  // namespace qf::platform
