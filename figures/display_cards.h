#pragma once
// The display cards the figure code knows: one row each, with its -v name, its line in the
// card list, the image mode it draws in, how its 64 KB banks are selected and how detection
// finds it. Adding a card is a row here (with its probe and bank routine) and its emulated
// personality in platform/vga/cards/.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/display_adapter.h"

namespace qf {

struct DisplayState;

enum class CardKind : std::uint8_t {
  tseng, paradise, video7, trident, everex, ati, chipstech, vesa, aheada, aheadb, tseng4, genoa,
  ibm8514a, zymos, oak, tecmar, tiga, xga, s3, stdvga, mode13, mode12, mode13x, none,
};

// How a figure is drawn on the card.
enum class FigureDraw : std::uint8_t {
  super_vga,  // 640 x 480 (or 640 x 400) in its own 256 colours, through the banks
  standard,   // the standard VGA display: colour at 360 x 480 or grey at 640 x 480
  mode13,     // forced: 320 x 200 in 256 colours
  mode12,     // forced: 16 grey levels at 640 x 480
  mode13x,    // forced: colour at 360 x 480
  nothing,    // no VGA: nothing is drawn
};

// Whose BIOS call sets the image mode.
enum class ModeBios : std::uint8_t { standard, vesa, everex };

// Maps bank `bank` into the window.
using BankRoutine = void (*)(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
// The card a probe found (and what it learnt of it), or none.
using CardProbe = std::optional<CardKind> (*)(DisplayState& d, platform::DisplayAdapter& a);

struct DisplayCard {
  CardKind kind;
  std::string_view name;         // upper case: -v<name> (any case) and the override warning
  std::string_view description;  // its line of the -vall list; empty: not listed
  int image_mode;                // the mode a figure is drawn in; 0: none
  int reduced_mode;              // the mode without the card's extended memory
  FigureDraw draw;
  ModeBios mode_bios;
  BankRoutine bank;  // none: the picture cannot reach past the first 64 KB
  int bank_step;     // what the bank counter moves by per 64 KB
  int probe_order;   // detection tries the probes from 1 up; 0: found by another's probe
  CardProbe probe;
  bool selectable;  // -v<name> chooses it
};

// The probes (display_detection.cpp).
std::optional<CardKind> probe_vesa(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_ati(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_everex(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_video7(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_paradise(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_chipstech(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_tseng(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_genoa(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_ahead(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_zymos(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_trident(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_oak(DisplayState& d, platform::DisplayAdapter& a);
std::optional<CardKind> probe_standard_vga(DisplayState& d, platform::DisplayAdapter& a);

// The bank routines (graphics_modes.cpp).
void bank_tseng(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_tseng4(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_paradise(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_trident(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_zymos(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_genoa(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_ahead(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_oak(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_video7(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_ati(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_chipstech(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_everex(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_vesa(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);
void bank_ignored(DisplayState& d, platform::DisplayAdapter& a, std::uint8_t bank);

// In the order of the -vall list; the cards it does not list after it.
inline constexpr std::array<DisplayCard, 24> DISPLAY_CARDS{{
    {CardKind::tseng, "TSENG", "Tseng Labs ET3000 chipset", 0x2E, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_tseng, 1, 7, probe_tseng, true},
    {CardKind::tseng4, "TSENG4", "Tseng Labs ET4000 chipset", 0x2E, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_tseng4, 1, 0, nullptr, true},
    {CardKind::paradise, "PARADISE", "Paradise (Western Digital)", 0x5F, 0x5E, FigureDraw::super_vga, ModeBios::standard, bank_paradise, 16, 5, probe_paradise, true},
    {CardKind::video7, "VIDEO7", "Video 7", 0x1B, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_video7, 1, 4, probe_video7, true},
    {CardKind::trident, "TRIDENT", "Trident TVGA (8800, 8900, 8900c, and 9000)", 0x5D, 0x5C, FigureDraw::super_vga, ModeBios::standard, bank_trident, 1, 11, probe_trident, true},
    {CardKind::everex, "EVEREX", "Everex", 0x70, 0x13, FigureDraw::super_vga, ModeBios::everex, bank_everex, 1, 3, probe_everex, true},
    {CardKind::ati, "ATI", "ATI (ViewPerfect, etc.)", 0x62, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_ati, 1, 2, probe_ati, true},
    {CardKind::chipstech, "CHIPSTECH", "Chips & Technologies 451-452", 0x79, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_chipstech, 1, 6, probe_chipstech, true},
    {CardKind::aheada, "AHEADA", "Ahead A", 0x61, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_ahead, 1, 9, probe_ahead, true},
    {CardKind::aheadb, "AHEADB", "Ahead B", 0x61, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_ahead, 1, 0, nullptr, true},
    {CardKind::genoa, "GENOA", "Genoa 6400", 0x5C, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_genoa, 1, 8, probe_genoa, true},
    {CardKind::zymos, "ZYMOS", "Zymos", 0x5D, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_zymos, 1, 10, probe_zymos, true},
    {CardKind::oak, "OAK", "Oak OTI-067", 0x53, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_oak, 1, 12, probe_oak, true},
    {CardKind::tecmar, "TECMAR", "Tecmar", 0x1C, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_tseng, 1, 0, nullptr, true},
    {CardKind::vesa, "VESA", "VESA (Video Electronics Standards Association)", 0x101, 0x13, FigureDraw::super_vga, ModeBios::vesa, bank_vesa, 1, 1, probe_vesa, true},
    {CardKind::stdvga, "STDVGA", "Standard VGA - color in mode 13x, b&w in mode 12 ", 0x13, 0x13, FigureDraw::standard, ModeBios::standard, nullptr, 1, 13, probe_standard_vga, true},
    {CardKind::mode13, "MODE13", "Standard VGA - 320 x 200 x 256 colors ", 0x13, 0x13, FigureDraw::mode13, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::mode12, "MODE12", "Standard VGA - 640 x 480 x 16 colors ", 0x12, 0x13, FigureDraw::mode12, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::ibm8514a, "IBM8514A", "", 1, 0x13, FigureDraw::super_vga, ModeBios::standard, bank_ignored, 1, 0, nullptr, true},
    {CardKind::tiga, "TIGA", "", 0, 0x13, FigureDraw::super_vga, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::xga, "XGA", "", 0, 0x13, FigureDraw::super_vga, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::s3, "S3", "", 0, 0x13, FigureDraw::super_vga, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::mode13x, "MODE13X", "", 0x13, 0x13, FigureDraw::mode13x, ModeBios::standard, nullptr, 1, 0, nullptr, true},
    {CardKind::none, "NONE", "", 0, 0x13, FigureDraw::nothing, ModeBios::standard, nullptr, 1, 0, nullptr, false},
}};

// The row of a kind.
constexpr const DisplayCard& display_card(CardKind kind) {
  for (const DisplayCard& c : DISPLAY_CARDS)
    if (c.kind == kind) return c;
  return DISPLAY_CARDS.back();
}

}  // namespace qf
