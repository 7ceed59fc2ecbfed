#pragma once

namespace olma {

// The forms are designed in twips; the screen has 15 twips to the pixel.
inline constexpr int kTwipsPerPixel = 15;

inline int Pixels(int twips) {
  return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

}  // namespace olma
