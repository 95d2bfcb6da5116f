#pragma once

namespace qf {

// The main bar's entries, in bar order.
enum class BarItem { search, browse, contents, database, printer, change_exit };
inline constexpr int BAR_ITEMS = 6;

}  // namespace qf
