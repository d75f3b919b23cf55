/*
 * Converts between Windows colour values (red in the low byte) and the window kit's ARGB layout.
 * kitColour unpacks with rgbFromColourRef, then repacks with red and blue swapped and alpha on
 * top.
 */
#include "base/kit_colour.h"

Rgb rgbFromColourRef(std::uint32_t colourRef)
{
    return {int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF)};
}

std::uint32_t colourRefFromRgb(int red, int green, int blue)
{
    return std::uint32_t(red & 0xFF) | (std::uint32_t(green & 0xFF) << 8) | (std::uint32_t(blue & 0xFF) << 16);
}

std::uint32_t kitColour(std::uint32_t colourRef, int alpha)
{
    if (alpha == 255)
        alpha = 254;
    const Rgb rgb = rgbFromColourRef(colourRef);
    // For example, pure red 0x0000FF with the default alpha of 255 gives 0xFEFF0000.
    return (std::uint32_t(alpha & 0xFF) << 24) | (std::uint32_t(rgb.red) << 16) | (std::uint32_t(rgb.green) << 8)
           | std::uint32_t(rgb.blue);
}
