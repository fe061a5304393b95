#pragma once
// The built-in pictures as the complete ICO and BMP files that the build turns
// into constant data.
#include <cstddef>

struct PictureBlock {
  const unsigned char* data;
  std::size_t size;
};

// The block of picture `number` (0 to 8 and 10 to 17); {nullptr, 0} for any
// other number.
PictureBlock pictureBlock(int number);
