/*
 * Defines the main window's image list: 43 pictures, each read from its own icon resource, with a
 * list size of 16 by 16, which toolbar buttons name by 1-based index and which ImageList can find
 * by key, ignoring case. For example, the Exit button's picture 18 is the entry at position 17,
 * key "ex", file 18.ico, and ImageList reads that file only when the picture is first asked for.
 * Two entries carry the tag "Open", under the keys "oo" and "op".
 */
#include <array>

#include "Layout.h"

namespace layout {

namespace {

using platform::ListImage;

// Pictures in stored order: position i is Index i + 1. Keys and tags are exactly as stored;
// the 21 entries without a key carry no tag either.
constexpr std::array<ListImage, 43> kListImages{{
    {.pictureResource = ":/ozkaldra/images/01.ico"},
    {.pictureResource = ":/ozkaldra/images/02.ico"},
    {.key = "SI", .tag = "Sales Invoice", .pictureResource = ":/ozkaldra/images/03.ico"},
    {.pictureResource = ":/ozkaldra/images/04.ico"},
    {.key = "vv", .tag = "Version Wise Features", .pictureResource = ":/ozkaldra/images/05.ico"},
    {.pictureResource = ":/ozkaldra/images/06.ico"},
    {.key = "pi", .tag = "Purchase Invoice", .pictureResource = ":/ozkaldra/images/07.ico"},
    {.pictureResource = ":/ozkaldra/images/08.ico"},
    {.pictureResource = ":/ozkaldra/images/09.ico"},
    {.pictureResource = ":/ozkaldra/images/10.ico"},
    {.pictureResource = ":/ozkaldra/images/11.ico"},
    {.key = "DN", .tag = "Delivery Note", .pictureResource = ":/ozkaldra/images/12.ico"},
    {.pictureResource = ":/ozkaldra/images/13.ico"},
    {.key = "lf", .tag = "Logoff", .pictureResource = ":/ozkaldra/images/14.ico"},
    {.key = "sa", .tag = "Sock Ageing", .pictureResource = ":/ozkaldra/images/15.ico"},
    {.pictureResource = ":/ozkaldra/images/16.ico"},
    {.pictureResource = ":/ozkaldra/images/17.ico"},
    {.key = "ex", .tag = "Exit", .pictureResource = ":/ozkaldra/images/18.ico"},
    {.key = "CS", .tag = "Counter Sales", .pictureResource = ":/ozkaldra/images/19.ico"},
    {.key = "cc", .tag = "Credit Card", .pictureResource = ":/ozkaldra/images/20.ico"},
    {.key = "bc", .tag = "Bank Reconciliation", .pictureResource = ":/ozkaldra/images/21.ico"},
    {.key = "sv", .tag = "Stock Valuation", .pictureResource = ":/ozkaldra/images/22.ico"},
    {.key = "oo", .tag = "Open", .pictureResource = ":/ozkaldra/images/23.ico"},
    {.key = "bb", .tag = "Bank Book", .pictureResource = ":/ozkaldra/images/24.ico"},
    {.pictureResource = ":/ozkaldra/images/25.ico"},
    {.pictureResource = ":/ozkaldra/images/26.ico"},
    {.pictureResource = ":/ozkaldra/images/27.ico"},
    {.pictureResource = ":/ozkaldra/images/28.ico"},
    {.key = "op", .tag = "Open", .pictureResource = ":/ozkaldra/images/29.ico"},
    {.key = "ab", .tag = "Account Balance", .pictureResource = ":/ozkaldra/images/30.ico"},
    {.key = "cal", .tag = "Calculator", .pictureResource = ":/ozkaldra/images/31.ico"},
    {.pictureResource = ":/ozkaldra/images/32.ico"},
    {.pictureResource = ":/ozkaldra/images/33.ico"},
    {.key = "pdc", .tag = "PDC wrt Cheque Date", .pictureResource = ":/ozkaldra/images/34.ico"},
    {.key = "bkp", .tag = "Backup", .pictureResource = ":/ozkaldra/images/35.ico"},
    {.key = "rstr", .tag = "Restore", .pictureResource = ":/ozkaldra/images/36.ico"},
    {.pictureResource = ":/ozkaldra/images/37.ico"},
    {.key = "fc", .tag = "Foreign Currency", .pictureResource = ":/ozkaldra/images/38.ico"},
    {.pictureResource = ":/ozkaldra/images/39.ico"},
    {.key = "tb", .tag = "Trial Balance", .pictureResource = ":/ozkaldra/images/40.ico"},
    {.key = "p", .tag = "Products", .pictureResource = ":/ozkaldra/images/41.ico"},
    {.pictureResource = ":/ozkaldra/images/42.ico"},
    {.pictureResource = ":/ozkaldra/images/43.ico"},
}};

}  // namespace

// Returns the same constant on every call; MdiFormLayout copies these settings, and the copy's
// image span still points at the static table, so the pictures stay reachable for the program's
// life.
const platform::ImageListSettings& ImageList2() {
  // With useMaskColor set, ImageList makes opaque pixels of exactly maskColor transparent, but
  // only in images with no transparency of their own; when a file lacks a 16 by 16 image, one is
  // scaled from the first larger image in size order, or else from the largest.
  static constexpr platform::ImageListSettings kImageList2{
      .name = "ImageList2",
      .imageWidth = 16,
      .imageHeight = 16,
      .maskColor = platform::Colour{0x00C0C0C0u},
      .useMaskColor = true,
      .backColor = platform::Colour{0x80000005u},
      .images = kListImages,
  };
  // The reference stays valid after return, since the constant has static storage.
  return kImageList2;
}

}  // namespace layout
