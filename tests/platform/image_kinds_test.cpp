// CloneCD sets, cdrdao tables of contents, Nero images and Alcohol descriptors, made from the
// cue sheets the disc builder writes: each lays out the disc of its cue sheet, sector for sector
// and sample for sample, and libcdio, an independent reader of Nero images and cdrdao tables,
// finds the same tracks and the same bytes in them.
#include <gtest/gtest.h>

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/cue_tracks.h"
#include "platform/image_kinds.h"
#include "platform/track_layout.h"
#include "tests/support/command.h"
#include "tests/support/image_dumps.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

// A small disc with a clip, as the builder writes it in each of its cue sheet layouts.
struct Discs {
  // The paths in `cues` lie inside this folder, so it has to live as long as they are used; the
  // static in discs() keeps both until the program ends.
  test::TempFolder t;
  std::vector<fs::path> cues;
  // Writes the sources once, then runs the builder over them for each layout. A failed run is
  // recorded with EXPECT, since gtest's ASSERT cannot be used in a constructor. Its cue path is
  // already in `cues` by then, so the tests still try that layout.
  Discs() {
    t.write("src/disc.txt", "title: Kinds\ndatabase: db\n");
    t.write("src/db/database.txt", "code: DB\ntitle: The kinds\nkind: text\n");
    t.write("src/db/contents.txt", "doc: a.txt\n");
    t.write("src/db/a.txt", "Title: Alpha\n\nThe first lamb.\n");
    test::write_wav(t.path() / "src" / "audio" / "00100002.wav", 150, 0, 150);
    for (const auto& [name, options] : std::vector<std::pair<std::string, std::string>>{
             {"one-bin", ""}, {"dump", "--bin-per-track"}, {"mode2", "--bin-per-track --mode2"},
             {"audio-first", "--audio-first"}}) {
      // The sheets share the name disc.cue, so each layout needs a folder of its own. The folder's
      // name is also what the failure messages call the layout.
      fs::create_directories(t.path() / name);
      cues.push_back(t.path() / name / "disc.cue");
      const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + (t.path() / "src").string() + " " +
                                       cues.back().string() + " " + options);
      EXPECT_EQ(r.status, 0) << r.out;
    }
  }
};

const Discs& discs() {
  // Built on the first call and shared by both tests, so the builder runs once per layout in a
  // process. A builder failure is therefore reported under whichever test asks first.
  static const Discs d;
  return d;
}

std::optional<TrackLayout> lay_out(const fs::path& image, std::string& error) {
  const ImageKind* kind = image_kind_of(image);
  if (kind == nullptr) {
    error = "no kind";
    return std::nullopt;
  }
  return kind->lay_out(image, ImageCodecs{}, error);
}

// Reads the whole track in one call, from first() up to but not including end(). The sector count
// is widened to size_t before the multiplication, so the byte size is not worked out in 32 bits.
std::string data_sectors(SectorSource& s) {
  std::string out(std::size_t{s.end() - s.first()} * DATA_SECTOR, '\0');
  return s.read(s.first(), s.end() - s.first(), out.data()) ? out : "<unreadable>";
}

std::string audio_sectors(AudioTrack& a, std::uint32_t first, std::uint32_t count) {
  std::string out(std::size_t{count} * CD_AUDIO_SECTOR, '\0');
  // A range that is only partly playable gives a short text holding the playable count, which then
  // differs from real samples in the comparison.
  if (a.playable(first, count) != count) return "<" + std::to_string(a.playable(first, count)) + " playable>";
  return a.read(first, count, reinterpret_cast<std::uint8_t*>(out.data())) ? out : "<unreadable>";
}

TEST(ImageKinds, EachKindLaysOutTheDiscOfItsCueSheet) {
  for (const fs::path& cue : discs().cues) {
    const test::Dump dump(cue);
    std::string error;
    const auto expected_track = open_cue_data_track(cue, error);
    ASSERT_TRUE(expected_track) << error;
    const std::string expected_data = data_sectors(*expected_track);
    const auto expected_audio = open_cue_audio(cue, error);
    ASSERT_TRUE(expected_audio) << error;
    // The first audio track: index 0 when the disc opens with audio, otherwise index 1. This
    // relies on a disc that opens with data having audio as its second track.
    const test::DumpTrack& audio = dump.tracks()[dump.tracks().front().audio ? 0 : 1];
    const std::string expected_samples = audio_sectors(*expected_audio, audio.start, audio.end - audio.start);
    // Stops here if the cue sheet's own audio could not be read. Otherwise a marker such as
    // "<unreadable>" could come back from both sides and pass as equal.
    ASSERT_EQ(expected_samples.size(), std::size_t{audio.end - audio.start} * CD_AUDIO_SECTOR);
    for (const auto& [m, image] : test::images_of(cue, dump)) {
      const std::string what = cue.parent_path().filename().string() + " as " + m->name;
      auto layout = lay_out(image, error);
      ASSERT_TRUE(layout) << what << ": " << error;
      const auto track = layout_data_track(*layout, image.filename().string(), error);
      ASSERT_TRUE(track) << what << ": " << error;
      EXPECT_EQ(track->first(), expected_track->first()) << what;
      EXPECT_EQ(track->end(), expected_track->end()) << what;
      // Compared inside EXPECT_TRUE so that a mismatch does not print whole tracks of binary data.
      EXPECT_TRUE(data_sectors(*track) == expected_data) << what;
      const auto samples = layout_audio(*layout, image.filename().string(), error);
      ASSERT_TRUE(samples) << what << ": " << error;
      EXPECT_TRUE(audio_sectors(*samples, audio.start, audio.end - audio.start) == expected_samples) << what;
    }
  }
}

// Closes the libcdio handle on every way out of a scope, including the early return of a failed
// ASSERT. A null handle, from an image libcdio would not open, is left alone.
struct Cdio {
  CdIo_t* p = nullptr;
  explicit Cdio(CdIo_t* opened) : p(opened) {}
  ~Cdio() {
    if (p) cdio_destroy(p);
  }
};

// libcdio finds the files a table names from the current folder, not the table's.
struct InFolder {
  // Member initializers run before the constructor's body, so this holds the folder that was
  // current before the change.
  fs::path was = fs::current_path();
  explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(was); }
};

TEST(ImageKinds, LibcdioFindsTheSameTracksAndBytes) {
  cdio_loglevel_default = CDIO_LOG_ERROR;
  for (const fs::path& cue : discs().cues) {
    const test::Dump dump(cue);
    for (const auto& [m, image] : test::images_of(cue, dump)) {
      // Kinds marked `none` are skipped, the others have their track starts compared, and only
      // those marked `bytes` have sectors compared too.
      if (m->libcdio == test::Libcdio::none) continue;
      const std::string what = cue.parent_path().filename().string() + " as " + m->name;
      // Declared before the handle, so the handle is destroyed first and the old folder comes back
      // after it.
      const InFolder here(image.parent_path());
      const Cdio cdio(image.extension() == ".nrg" ? cdio_open_nrg(image.c_str()) : cdio_open_cdrdao(image.c_str()));
      ASSERT_NE(cdio.p, nullptr) << what;
      ASSERT_EQ(cdio_get_num_tracks(cdio.p), dump.tracks().size()) << what;
      std::string error;
      auto layout = lay_out(image, error);
      ASSERT_TRUE(layout) << what << ": " << error;
      const auto track = layout_data_track(*layout, image.filename().string(), error);
      ASSERT_TRUE(track) << what << ": " << error;
      for (const test::DumpTrack& t : dump.tracks()) {
        // Track numbers in the dump count from 1, libcdio's from the disc's first track: with a
        // first track of 1, track 2 gives 1 + 2 - 1 = 2.
        const auto n = static_cast<track_t>(cdio_get_first_track_num(cdio.p) + t.number - 1);
        EXPECT_EQ(cdio_get_track_lsn(cdio.p, n), static_cast<lsn_t>(t.start)) << what << " track " << t.number;
        if (m->libcdio != test::Libcdio::bytes) continue;
        if (t.audio) {
          // libcdio hands a cdrdao table's raw samples over as the file stores them, high byte
          // first; turned round they are the ones played.
          const auto samples = layout_audio(*layout, image.filename().string(), error);
          ASSERT_TRUE(samples) << what << ": " << error;
          // One sector from the pregap's start, one from the track's start and one from its
          // middle: a track from 300 to 450 is read at 375.
          for (const std::uint32_t s : {t.pregap, t.start, (t.start + t.end) / 2}) {
            std::string theirs(CD_AUDIO_SECTOR, '\0'), ours(CD_AUDIO_SECTOR, '\0');
            ASSERT_EQ(cdio_read_audio_sectors(cdio.p, theirs.data(), static_cast<lsn_t>(s), 1), DRIVER_OP_SUCCESS)
                << what << " sector " << s;
            ASSERT_TRUE(samples->read(s, 1, reinterpret_cast<std::uint8_t*>(ours.data()))) << what << " sector " << s;
            if (image.extension() == ".toc")
              for (std::size_t i = 0; i + 1 < theirs.size(); i += 2) std::swap(theirs[i], theirs[i + 1]);
            EXPECT_TRUE(theirs == ours) << what << " sector " << s;
          }
          continue;
        }
        EXPECT_EQ(track->first(), t.start) << what;
        // The first sector, the two where an ISO 9660 volume's descriptors begin (16 and 17), and
        // the last, which is end - 1 because `end` is exclusive.
        for (const std::uint32_t s : {t.start, t.start + 16, t.start + 17, t.end - 1}) {
          std::string theirs(DATA_SECTOR, '\0'), ours(DATA_SECTOR, '\0');
          ASSERT_EQ(cdio_read_data_sectors(cdio.p, theirs.data(), static_cast<lsn_t>(s), DATA_SECTOR, 1), DRIVER_OP_SUCCESS)
              << what << " sector " << s;
          ASSERT_TRUE(track->read(s, 1, ours.data())) << what << " sector " << s;
          EXPECT_TRUE(theirs == ours) << what << " sector " << s;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qf::platform
