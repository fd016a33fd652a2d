#include "Layout.h"

namespace layout {

const platform::ImageListSettings& ImageList2() {
  static constexpr platform::ImageListSettings kImageList2{
      .name = "ImageList2",
      .imageWidth = 16,
      .imageHeight = 16,
      .maskColor = platform::Colour{0x00C0C0C0u},
      .useMaskColor = true,
      .backColor = platform::Colour{0x80000005u},
      .images = {},
  };
  return kImageList2;
}

}  // namespace layout
