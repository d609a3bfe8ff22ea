#pragma once
// Style attributes of output records as the pane renderer reads them: pen
// dash pattern, width and colour. Colours are 24-bit BBGGRR values (red in
// the low byte).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TPenDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot };

constexpr uint32_t kColorWhite = 0xFFFFFF;

struct TPenStyle {
  TPenDash Dash = TPenDash::Solid;
  int Width = 1;
  uint32_t Color = kColorWhite;  // BBGGRR
  bool Transparent = true;       // fill
};

// The colour of one item: a named colour ("COLORRED") or "COLOR" + six hex
// digits BBGGRR; anything else is white. Case does not matter.
uint32_t ColorOfItem(std::string_view item);
// Applies a comma-separated style suffix (without its leading comma).
TPenStyle ParseStyle(std::string_view style);
// A colour argument of a drawing function: an argument without "COLOR" is
// first replaced by the value of the parameter of that name; empty is white.
uint32_t ResolveColorArgument(std::string_view argument,
                              const std::function<std::string(std::string_view)>& paramValue);
