#pragma once
// The digit fields' colours: yellow text while the channel is switched off
// (every field starts so, as every channel starts off), green while it is on,
// always on black.
#include "ui/view.h"

constexpr Rgb kOffTextColour{255, 255, 51};  // yellow
constexpr Rgb kOnTextColour{68, 255, 34};    // green
constexpr Rgb kFieldBackground{0, 0, 0};
