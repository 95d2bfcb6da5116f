#pragma once
// An emulated VGA card with a Super VGA personality: the units of a VGA (the sequencer, the
// graphics controller with the latches and write modes, the CRT controller, the attribute
// controller and the DAC, a file each), planar video memory, the standard video BIOS functions,
// and a personality (one file each) for the card's own probes, registers, bank mapping and
// extended modes. What the card shows is computed from its memory, registers and DAC alone.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_adapter.h"
#include "platform/vga/adapter_spec.h"
#include "platform/vga/attribute_controller.h"
#include "platform/vga/crt_controller.h"
#include "platform/vga/dac.h"
#include "platform/vga/graphics_controller.h"
#include "platform/vga/sequencer.h"

namespace qf::platform {

// A picture as the monitor shows it: each pixel's DAC red, green, blue (0..63).
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
  friend bool operator==(const Frame&, const Frame&) = default;
};

// The units whose registers sit behind an index port.
enum class RegisterFile { sequencer, graphics, crt };

// A 256-colour mode of the card's own.
struct ExtendedMode {
  std::uint16_t number = 0;
  int width = 640;
  int height = 480;
};

class EmulatedVga;

class Personality {
 public:
  virtual ~Personality() = default;
  virtual int default_memory_kb() const { return 512; }
  // Called once the card exists: ROM texts, register values, the memory report.
  virtual void install(EmulatedVga&) {}
  // False for a card that is not even a VGA (the state function is unknown to its BIOS).
  virtual bool is_vga() const { return true; }
  // Vendor BIOS functions; true when handled.
  virtual bool video_bios(EmulatedVga&, VideoBiosCall&, std::span<std::uint8_t>) { return false; }
  // Ports of the card's own; true (or a value) when the port is the card's.
  virtual bool out(EmulatedVga&, std::uint16_t, std::uint8_t) { return false; }
  virtual std::optional<std::uint8_t> in(EmulatedVga&, std::uint16_t) { return std::nullopt; }
  // Indexed registers beyond the standard ones that exist on this card (they read back).
  virtual bool has_register(const EmulatedVga&, RegisterFile, std::uint8_t) const { return false; }
  // A register read or write with a side effect of its own (a value to return instead).
  virtual std::optional<std::uint8_t> read_register(EmulatedVga&, RegisterFile, std::uint8_t) { return std::nullopt; }
  virtual void wrote_register(EmulatedVga&, RegisterFile, std::uint8_t, std::uint8_t) {}
  virtual std::span<const ExtendedMode> extended_modes() const { return {}; }
  // Where the window's offset 0 lies in video memory, for writes and for reads, in an
  // extended mode.
  virtual std::uint32_t write_base(const EmulatedVga&) const { return 0; }
  virtual std::uint32_t read_base(const EmulatedVga& card) const { return write_base(card); }
  virtual void far_call(EmulatedVga&, std::uint16_t, std::uint16_t, VideoBiosCall&) {}
  // The window's segment in an extended mode (a VESA BIOS may name another).
  virtual bool answers_segment(std::uint16_t segment) const { return segment == GRAPHICS_SEGMENT; }
};

std::unique_ptr<Personality> make_personality(const AdapterSpec& spec);

class EmulatedVga : public DisplayAdapter {
 public:
  static constexpr std::uint16_t ROM_SEGMENT = 0xC000;
  static constexpr std::size_t ROM_SIZE = 0x8000;
  // The general registers: the miscellaneous output register (written at one port, read back
  // at another) and the input status register, whose read also sets the attribute
  // controller's flip-flop back to the index.
  static constexpr std::uint16_t MISC_OUTPUT_PORT = 0x3C2, MISC_OUTPUT_READ_PORT = 0x3CC, STATUS_PORT = 0x3DA,
                                 MONO_STATUS_PORT = 0x3BA;

  explicit EmulatedVga(const AdapterSpec& spec = {});
  // A different card in the same slot (the platform keeps referring to this object).
  void configure(const AdapterSpec& spec);
  const AdapterSpec& spec() const { return spec_; }

  void video_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer) override;
  std::uint8_t in(std::uint16_t port) override;
  void out(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) override;
  std::uint8_t read_window(std::uint16_t segment, std::uint16_t offset) override;
  void write_window(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) override;
  void write_window(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes) override;
  void far_call(std::uint16_t segment, std::uint16_t offset, VideoBiosCall& registers) override;
  void set_caption(std::string_view text) override { caption_ = text; }
  std::string_view caption() const { return caption_; }

  // True while a graphics mode is on.
  bool graphics_on() const { return kind_ != ModeKind::text; }
  int mode() const { return mode_; }
  Frame frame() const;

  // For personalities and tests.
  std::array<std::uint8_t, ROM_SIZE>& rom() { return rom_; }
  void put_rom_text(std::uint16_t offset, std::string_view text);
  // A register of a unit, the standard ones and the personality's own alike.
  std::uint8_t& reg(RegisterFile file, std::uint8_t index) { return unit(file).reg(index); }
  std::uint8_t reg(RegisterFile file, std::uint8_t index) const { return unit(file).reg(index); }
  std::uint8_t misc_output() const { return misc_; }
  std::uint32_t memory_size() const { return static_cast<std::uint32_t>(memory_.size()); }
  int memory_kb() const { return static_cast<int>(memory_.size() / 1024); }
  // Sets an extended mode up (the personality's BIOS calls it); false when the card lacks the memory.
  bool set_extended_mode(const ExtendedMode& m, int bytes_per_line = 640);
  void set_reported_mode(int mode) { mode_ = mode; }
  // The BIOS set-mode function: false for a mode this card does not have.
  bool set_mode(int mode);

 private:
  enum class ModeKind { text, planar16, packed256, extended256 };
  void standard_bios(VideoBiosCall& call, std::span<std::uint8_t> buffer);
  std::uint8_t read_indexed(RegisterFile file, std::uint8_t index);
  void write_indexed(RegisterFile file, std::uint8_t index, std::uint8_t value);
  bool exists(RegisterFile file, std::uint8_t index) const;
  IndexedUnit& unit(RegisterFile file);
  const IndexedUnit& unit(RegisterFile file) const;
  // The four plane bytes of a planar address, side by side.
  std::uint8_t* planes_at(std::uint32_t plane_offset) { return memory_.data() + static_cast<std::size_t>(plane_offset) * 4; }
  void reset_registers();

  AdapterSpec spec_;
  std::unique_ptr<Personality> personality_;
  std::array<std::uint8_t, ROM_SIZE> rom_{};
  std::vector<std::uint8_t> memory_;  // byte a of plane p at a * 4 + p
  Sequencer sequencer_;
  GraphicsController graphics_;
  CrtController crtc_;
  AttributeController attributes_;
  Dac dac_;
  std::uint8_t misc_ = 0x67;  // the miscellaneous output register
  int mode_ = 3;
  ModeKind kind_ = ModeKind::text;
  std::uint16_t save_pointer_segment_ = ROM_SEGMENT;
  std::string caption_;
};

}  // namespace qf::platform
