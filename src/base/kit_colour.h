#pragma once

#include <cstdint>

// Colours are stored as Windows colour values: red in the low byte, then green, then blue.
struct Rgb
{
    int red;
    int green;
    int blue;
};

Rgb rgbFromColourRef(std::uint32_t colourRef);
std::uint32_t colourRefFromRgb(int red, int green, int blue);

// The window kit's 32-bit ARGB value of a colour value and an alpha: blue and red change places,
// the top byte becomes the alpha, and 255 becomes 254 so that opaque white never equals -1.
std::uint32_t kitColour(std::uint32_t colourRef, int alpha = 255);
