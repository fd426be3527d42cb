#pragma once
// Twips, the unit of the forms' designs, as device-independent pixels: 15 twips to the pixel.

#include <cstdint>

namespace ostrel::ui {

inline constexpr int kTwipsPerPixel = 15;

// A design size or place in twips, in whole pixels (the remainder dropped).
constexpr int px(int twips) { return twips / kTwipsPerPixel; }
// A position in twips, in the nearest whole pixel.
constexpr int nearestPixel(int32_t twips) {
  return static_cast<int>((twips + (twips >= 0 ? kTwipsPerPixel / 2 : -kTwipsPerPixel / 2)) /
                          kTwipsPerPixel);
}
// Pixels in twips.
constexpr int32_t toTwips(int pixels) { return pixels * kTwipsPerPixel; }

}  // namespace ostrel::ui
