/*
 * Holds the main window's own settings and those of the picture box and label placed on tbMenu,
 * each as a function-local constant returned by reference, then gathers them with the other stored
 * tables into one form layout.
 */
#include "Layout.h"

namespace layout {

using platform::Colour;
using platform::Placement;

const platform::FormProperties& MdiKaldraForm() {
  static constexpr platform::FormProperties kForm{
      .name = "mdiKaldra",
      .caption = "ozKALDRA  - Orvi Version",
      .backColor = Colour{0x8000000Cu},
      .windowState = platform::WindowState::Maximized,
      .iconResource = ":/ozkaldra/icons/kaldra.ico",
      .client = Placement{1425, 2340, 10005, 6135},
  };
  return kForm;
}

const platform::PictureBoxSettings& Pictemp() {
  static constexpr platform::PictureBoxSettings kPictemp{
      .name = "pictemp",
      .container = "tbMenu",
      .placement = Placement{-75, 1365, 210, 240},
      .tabIndex = 3,
  };
  return kPictemp;
}

const platform::LabelSettings& Lbltemp() {
  static constexpr platform::LabelSettings kLbltemp{
      .name = "lbltemp",
      .caption = "Label1",
      .container = "tbMenu",
      .placement = Placement{600, 45, 60, 270},
      .tabIndex = 2,
  };
  return kLbltemp;
}

// Returned by value: each field copies its table's settings, and their spans still point at static
// arrays, so the result outlives this call.
platform::MdiFormLayout MdiKaldra() {
  return platform::MdiFormLayout{
      .form = MdiKaldraForm(),
      .imageList = ImageList2(),
      .statusBar = SbKaldra(),
      .toolbar = TbMenu(),
      .pictureBox = Pictemp(),
      .label = Lbltemp(),
      .menu = MenuTree(),
  };
}

}  // namespace layout
