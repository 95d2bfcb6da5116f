#pragma once

namespace qf {

// What the keypad's digits do in a list while Num Lock is on: move its bar, or stay digits (in
// the lists reached from a search).
enum class KeypadDigits { move_bar, stay_digits };

}  // namespace qf
