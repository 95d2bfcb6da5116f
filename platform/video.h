#pragma once
// Text display: the 25 x 80 cells of display memory, the cursor and the BIOS display mode.
#include <array>
#include <cstddef>
#include <cstdint>

namespace qf::platform {

inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_COLUMNS = 80;
inline constexpr int TEXT_MEMORY_SIZE = TEXT_ROWS * TEXT_COLUMNS * 2;

// Display memory as the screen primitives write it: for each cell a character (code page 437)
// and then its attribute byte, row after row.
using TextMemory = std::array<std::uint8_t, TEXT_MEMORY_SIZE>;

struct CursorShape {
  std::uint8_t start = 6;  // start scan line; 20h hides the cursor
  std::uint8_t end = 7;
  bool hidden() const { return (start & 0x20) != 0; }
};

class Video {
 public:
  virtual ~Video() = default;
  virtual TextMemory& text_memory() = 0;
  virtual void set_cursor(int row, int column) = 0;
  virtual int cursor_row() const = 0;
  virtual int cursor_column() const = 0;
  virtual CursorShape cursor_shape() const = 0;
  virtual void set_cursor_shape(CursorShape shape) = 0;
  virtual int display_mode() const = 0;
  virtual void set_display_mode(int mode) = 0;
};

// The state every implementation keeps; the host one also draws it on the terminal.
class TextVideo : public Video {
 public:
  TextMemory& text_memory() override { return memory_; }
  const TextMemory& text_memory() const { return memory_; }
  void set_cursor(int row, int column) override {
    row_ = row;
    column_ = column;
  }
  int cursor_row() const override { return row_; }
  int cursor_column() const override { return column_; }
  CursorShape cursor_shape() const override { return shape_; }
  void set_cursor_shape(CursorShape shape) override { shape_ = shape; }
  int display_mode() const override { return mode_; }
  void set_display_mode(int mode) override { mode_ = mode; }

  std::uint8_t char_at(int row, int column) const { return memory_[cell(row, column)]; }
  std::uint8_t attr_at(int row, int column) const { return memory_[cell(row, column) + 1]; }

 private:
  // Where a cell's character lies in display memory; its attribute byte follows.
  static std::size_t cell(int row, int column) { return static_cast<std::size_t>(row * TEXT_COLUMNS + column) * 2; }

  TextMemory memory_{};
  int row_ = 0;
  int column_ = 0;
  CursorShape shape_{};
  int mode_ = 3;
};

}  // namespace qf::platform
