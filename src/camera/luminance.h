// Colour to gray for camera images: Rec. 709 luma weights applied to the
// stored code values as they are (no linearisation).
#pragma once

#include <cstdint>

// ITU-R BT.709 weights 0.2126, 0.7152, 0.0722 in units of 1/10000; they add
// up to exactly 10000, so equal channels give back their own value.
constexpr uint32_t kLumaR = 2126, kLumaG = 7152, kLumaB = 722, kLumaScale = 10000;

// Gray of one pixel, rounded to the nearest integer, halves up. The sums fit
// in 32 bits for 16-bit samples (65535 x 10000 + 5000 < 2^32).
inline uint32_t rec709_gray(uint32_t r, uint32_t g, uint32_t b) {
  return (kLumaR * r + kLumaG * g + kLumaB * b + kLumaScale / 2) / kLumaScale;
}
