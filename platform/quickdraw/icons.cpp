/*
 * Loads the images of an icon family into a suite and draws the one that suits a rect. A suite is
 * a handle to nine member ids, ordered by family (large, small, mini) and within each by depth (1,
 * 4, 8 bits), so a member sits at family * 3 + depth step. Drawing picks a family, decodes its
 * deepest member into a temporary 32-bit pixel map, turns the one-bit mask into a region and
 * copies the map through it. Icons are placed at their own size and not scaled to the rect.
 */
#include "platform/quickdraw/icons.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/quickdraw/copybits.h"
#include "platform/quickdraw/pixmaps.h"
#include "platform/quickdraw/ports.h"
#include "platform/quickdraw/region_shape.h"
#include "platform/quickdraw/regions.h"
#include "platform/quickdraw/resource_access.h"

namespace tb {
namespace {

constexpr int kMemberCount = 9;
// Runs parallel to kIconTypes and kMemberSizes: the same index must mean the same member in all
// three, and each family must keep its one-bit, 4-bit, 8-bit order.
constexpr IconSelectorValue kMemberSelectors[kMemberCount] = {
    kSelectorLarge1Bit, kSelectorLarge4Bit, kSelectorLarge8Bit,
    kSelectorSmall1Bit, kSelectorSmall4Bit, kSelectorSmall8Bit,
    kSelectorMini1Bit,  kSelectorMini4Bit,  kSelectorMini8Bit};
// The bytes each member must hold (a one-bit member: image then mask).
constexpr std::int32_t kMemberSizes[kMemberCount] = {256, 512, 1024, 64, 128, 256, 48, 96, 192};
// Width and height of each family's images: large, small, mini.
constexpr std::int32_t kFamilyWidth[3] = {32, 16, 16};
constexpr std::int32_t kFamilyHeight[3] = {32, 16, 12};

struct SuiteRecord {
  std::uint32_t member[kMemberCount];
};

int MemberIndex(std::uint32_t type) {
  for (int i = 0; i < kMemberCount; ++i)
    if (kIconTypes[i] == type) return i;
  return -1;
}

// Looks the record up afresh on each call and answers null for a block too small to be a suite.
// Callers that allocate should call it again instead of keeping the pointer.
SuiteRecord* Rec(IconSuiteRef suite) {
  return GetHandleSize(suite) >= static_cast<Size>(sizeof(SuiteRecord))
             ? DerefAs<SuiteRecord>(suite)
             : nullptr;
}

// A member's bytes when it is long enough to draw.
std::span<std::uint8_t> Member(IconSuiteRef suite, int i) {
  SuiteRecord* r = Rec(suite);
  if (!r) return {};
  auto bytes = Bytes(Handle(r->member[i]));
  // Data that is too short counts as missing, so the drawing loops can index without further
  // checks. A small one-bit member needs 64 bytes: 32 of image and 32 of mask.
  if (static_cast<std::int32_t>(bytes.size()) < kMemberSizes[i]) return {};
  return bytes;
}

// Averages with white: 0 becomes 32767 and 0xFFFF stays as it is. The unsigned operand keeps the
// sum in 32 bits.
std::uint16_t Lighten(std::uint16_t c) { return static_cast<std::uint16_t>((c + 0xFFFFu) / 2); }
std::uint16_t Darken(std::uint16_t c) { return static_cast<std::uint16_t>(c * 2u / 3u); }

}  // namespace

std::int16_t NewIconSuite(IconSuiteRef* suite) {
  *suite = NewHandleClear(sizeof(SuiteRecord));
  return *suite ? kNoErr : kMemFullErr;
}

std::int16_t AddIconToSuite(Handle data, IconSuiteRef suite, std::uint32_t type) {
  int i = MemberIndex(type);
  SuiteRecord* r = Rec(suite);
  if (i < 0 || !r) return kParamErr;
  // Keeps the id, not a copy, so DisposeIconSuite with disposeData will free this block too. An id
  // already in the slot is overwritten without being disposed.
  r->member[i] = data.id;
  return kNoErr;
}

Handle GetIconFromSuite(IconSuiteRef suite, std::uint32_t type) {
  int i = MemberIndex(type);
  SuiteRecord* r = Rec(suite);
  return (i >= 0 && r) ? Handle(r->member[i]) : kNoHandle;
}

std::int16_t GetIconSuite(IconSuiteRef* suite, std::int16_t id, IconSelectorValue selector) {
  *suite = kNoHandle;
  IconSuiteRef s;
  if (NewIconSuite(&s) != kNoErr) return kMemFullErr;
  bool any = false;
  for (int i = 0; i < kMemberCount; ++i) {
    if (!(selector & kMemberSelectors[i])) continue;
    auto bytes = LoadQDResource(kIconTypes[i], id);
    if (!bytes) continue;
    Handle h;
    // A member that can't be copied is skipped like one that doesn't exist; the suite succeeds as
    // long as one member gets in.
    if (PtrToHand(bytes->data(), &h, static_cast<Size>(bytes->size())) != kNoErr) continue;
    // The record is looked up after PtrToHand, since that allocation may have moved it.
    Rec(s)->member[i] = h.id;
    any = true;
  }
  if (!any) {
    DisposeHandle(s);
    return kResNotFound;
  }
  *suite = s;
  return kNoErr;
}

std::int16_t DisposeIconSuite(IconSuiteRef suite, bool disposeData) {
  SuiteRecord* r = Rec(suite);
  if (!r) return kParamErr;
  if (disposeData)
    for (auto m : r->member) DisposeHandle(Handle(m));
  DisposeHandle(suite);
  return kNoErr;
}

std::int16_t PlotIconSuite(const Rect* rect, IconAlignmentType align, IconTransformType transform,
                           IconSuiteRef suite) {
  if (!Rec(suite)) return kParamErr;
  std::int32_t rw = rect->right - rect->left, rh = rect->bottom - rect->top;
  auto have = [&](int family) {
    return !Member(suite, family * 3).empty() || !Member(suite, family * 3 + 1).empty() ||
           !Member(suite, family * 3 + 2).empty();
  };
  const bool haveLarge = have(0), haveSmall = have(1), haveMini = have(2);
  if (!haveLarge && !haveSmall && !haveMini) return kResNotFound;
  int family = 0;
  // With all families present, a 32 by 32 rect takes large, 20 by 20 takes small and 16 by 12
  // takes mini. A rect too small for large still gets it when nothing else is there.
  if (haveLarge && ((rw >= 32 && rh >= 32) || (!haveSmall && !haveMini))) {
    family = 0;
  } else if (haveSmall && (rh >= 16 || !haveMini)) {
    family = 1;
  } else if (haveMini) {
    family = 2;
  }
  const int first = family * 3;
  const std::int32_t width = kFamilyWidth[family], height = kFamilyHeight[family];
  // The deepest colour member, and the mask from the one-bit member.
  int colour = -1;
  // The chosen family has at least one drawable member, so this search ends with colour set.
  for (int i = first + 2; i >= first; --i)
    if (!Member(suite, i).empty()) {
      colour = i;
      break;
    }
  auto oneBit = Member(suite, first);
  std::int32_t maskRow = width / 8;

  Rect bounds{0, 0, static_cast<std::int16_t>(height), static_cast<std::int16_t>(width)};
  PixMapHandle img = NewPixMapWithPixels(32, bounds, kNoHandle);
  if (!img) return kMemFullErr;
  PixMap* pm = DerefAs<PixMap>(img);
  std::uint8_t* base = Deref(Handle(pm->baseAddr));
  CTabHandle table4 = GetStandardCTable(4, false), table8 = GetStandardCTable(8, false);
  // These records only describe the layout of the raw 4-bit and 8-bit bytes, so that
  // ReadPixelValue and PixelValue2Color can decode them. Their colour tables must last until the
  // pixel loop is done.
  PixMap fmt4{}, fmt8{};
  fmt4.pixelSize = 4;
  fmt4.pmTable = table4.id;
  fmt4.rowBytes = static_cast<std::int16_t>(width / 2);
  fmt8.pixelSize = 8;
  fmt8.pmTable = table8.id;
  fmt8.rowBytes = static_cast<std::int16_t>(width);
  auto data = Member(suite, colour);
  std::vector<std::vector<std::int32_t>> rows(static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    bool in = false;
    for (std::int32_t x = 0; x < width; ++x) {
      RGBColor c{};
      bool masked = true;
      // Without a one-bit member the whole image is opaque. With one, the mask follows the image:
      // for a small icon, pixel (9, 2) reads byte 32 + 4 + 1 = 37, bit 6.
      if (!oneBit.empty()) {
        std::uint8_t mbyte =
            oneBit[static_cast<std::size_t>(height * maskRow + y * maskRow + x / 8)];
        masked = (mbyte >> (7 - x % 8)) & 1;
      }
      int depth = colour - first;
      if (depth == 0) {
        bool set = (data[static_cast<std::size_t>(y * maskRow + x / 8)] >> (7 - x % 8)) & 1;
        c = set ? RGBColor{0, 0, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
      } else {
        const PixMap& f = depth == 1 ? fmt4 : fmt8;
        c = PixelValue2Color(f, ReadPixelValue(f, data.data(), x, y));
      }
      // Both transforms can apply, lightening first: black becomes 32767 and then 21844.
      if (transform & kTransformDisabled) c = {Lighten(c.red), Lighten(c.green), Lighten(c.blue)};
      if (transform & kTransformSelected) c = {Darken(c.red), Darken(c.green), Darken(c.blue)};
      WritePixelValue(*pm, base, x, y, Color2PixelValue(*pm, c));
      // Records each x where the mask switches on or off. Pixels 3 to 6 and 10 to 15 of a 16-wide
      // row give 3, 7, 10, 16, the last added after the loop to close the open run.
      if (masked != in) {
        rows[static_cast<std::size_t>(y)].push_back(x);
        in = masked;
      }
    }
    if (in) rows[static_cast<std::size_t>(y)].push_back(width);
  }
  DisposeCTable(table4);
  DisposeCTable(table8);

  // Where the icon goes in the rect.
  std::int32_t left = rect->left, top = rect->top;
  // The low two bits hold the vertical choice and the next two the horizontal one;
  // kAlignAbsoluteCenter (5) is simply 4 + 1. Other values keep the rect's left or top edge.
  std::int32_t hAlign = align & 0x0C, vAlign = align & 0x03;
  // An icon wider than the rect overhangs both sides: left 10, rect width 20 and icon width 32
  // give 10 - 6 = 4.
  if (hAlign == kAlignHorizontalCenter) left = rect->left + (rw - width) / 2;
  if (hAlign == kAlignRight) left = rect->right - width;
  if (vAlign == kAlignVerticalCenter) top = rect->top + (rh - height) / 2;
  if (vAlign == kAlignBottom) top = rect->bottom - height;
  Rect dst{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
           static_cast<std::int16_t>(top + height), static_cast<std::int16_t>(left + width)};
  RgnHandle mask = NewRgn();
  std::int16_t err = kMemFullErr;
  // The rows are in icon coordinates, so the region is shifted to the icon's place in the port
  // before it can clip the copy. Until that succeeds, err stays kMemFullErr.
  if (mask && RegionShape::FromRows(0, rows).Offset(left, top).ToHandle(mask) == kNoErr) {
    CGrafPort* port = GetQDPort();
    PixMap copy = *DerefAs<PixMap>(img);
    CopyBits(copy, *GetPortBitMapForCopyBits(port), &bounds, &dst, srcCopy, mask);
    err = kNoErr;
  }
  DisposeRgn(mask);
  DisposePixMapAndPixels(img);
  return err;
}

std::int16_t PlotIconID(const Rect* rect, IconAlignmentType align, IconTransformType transform,
                        std::int16_t id) {
  IconSuiteRef suite;
  std::int16_t err = GetIconSuite(&suite, id, kSelectorAllAvailableData);
  if (err != kNoErr) return err;
  err = PlotIconSuite(rect, align, transform, suite);
  // The suite's members are copies made by GetIconSuite for this call, so their data is disposed
  // too.
  DisposeIconSuite(suite, true);
  return err;
}

}  // namespace tb
