#include "attributes/hatchs_handler.h"

#include <algorithm>
#include <cstring>

#include "attributes/attribute_stream.h"
#include "attributes/hatch_editor.h"
#include "context/attribute_entries.h"
#include "platform/resources/resource_strings.h"

ORB_FW_DEFINE_CLASS(THatchsHandler, TEntryBlockHandler)

namespace {

// Lengths in millimetres, as decimals: each is turned into metres in double
// and rounded once to the entry's float, so the stored value is the float
// nearest the decimal length.
struct BuiltinFamily {
  std::int16_t hatch, family;
  float angle;
  double spacingMm, offsetMm, gapMm;
  std::int16_t lineType;
};

constexpr BuiltinFamily kBuiltinFamilies[] = {
    {1, 1, 45, 3.5, 0, 0, 1},     {2, 1, 45, 10.6, 0, 0, 1},    {2, 2, -45, 10.6, 4.3, 0, 1},
    {3, 1, 45, 7.1, 0, 0, 1},     {3, 2, 45, 7.1, 0, 1.8, 1},   {4, 1, 90, 3.1, 0, 0, 1},
    {4, 2, 45, 7.1, 0, 0, 1},     {5, 1, -45, 5.3, 0, 0, 8},    {5, 2, 45, 3.5, 1.1, 0, 1},
    {6, 1, 45, 3.5, 0, 0, 1},     {6, 2, -45, 3.5, 0, 0, 1},    {7, 1, 45, 10.6, 0, 0, 1},
    {7, 2, 45, 10.6, 0.9, 0, 1},  {7, 3, 45, 10.6, 1.8, 0, 1},  {8, 3, 45, 3.5, 0, 0, 1},
    {9, 1, 90, 4.2, 0, 0, 1},     {9, 2, 90, 8.5, 0, 1.1, 1},   {9, 3, 90, 8.5, 0, 7.4, 1},
    {10, 1, 30, 3.5, 0, 0, 1},    {10, 2, -30, 3.5, 0, 0, 1},   {10, 3, 90, 3.5, 0, 0, 1},
    {11, 1, 0, 3.5, 0, 0, 1},     {11, 2, 90, 1.1, 0, 0, 1},    {12, 1, 45, 5.3, 0, 0, 1},
    {12, 2, 30, 5.3, 0, 0, 1},    {13, 1, 90, 10.6, 3.5, 0, 8}, {13, 2, 90, 10.6, 0, 0, 8},
    {13, 3, 90, 10.6, 7.1, 0, 1}, {14, 1, 0, 3.5, 0, 0, 8},     {14, 2, 90, 3.5, 0, 0, 8},
    {15, 1, 90, 6.3, 0, 0, 3},    {15, 2, 90, 6.3, 2.1, 0, 1},  {15, 3, 90, 6.3, 3.2, 0, 1},
    {15, 4, 90, 6.3, 4.2, 0, 1},
};

}  // namespace

THatchsHandler::THatchsHandler() {
  kind_ = 7;
  builtInCount_ = 15;
  entrySize_ = sizeof(HatchEntry);
  elementCode_ = 7;
}

void THatchsHandler::InitEntries() {
  AllocateBuiltIns();  // all 60 families cleared
  for (const BuiltinFamily& b : kBuiltinFamilies) {
    HatchEntry e;
    GetEntry(b.hatch, &e);
    HatchFamily& f = e.families[b.family - 1];
    f.linesPerGroup = 255;
    f.lineType = b.lineType;
    f.lineWeight = 1;
    f.offset = static_cast<float>(b.offsetMm / 1000.0);
    f.groupGap = static_cast<float>(b.gapMm / 1000.0);
    f.spacing = static_cast<float>(b.spacingMm / 1000.0);
    f.angle = b.angle;
    SetEntry(b.hatch, &e);
  }
}

void THatchsHandler::OutOfRangeEntry(void* buffer) {
  if (block_ && CountEntries() >= 1) {
    std::memcpy(buffer, tb::Deref(block_), sizeof(HatchEntry));
  } else {
    std::memset(buffer, 0, sizeof(HatchEntry));
  }
}

void THatchsHandler::GetEntryName(std::int16_t n, tb::Str255& name) {
  if (n >= 1 && n < INT16_MAX) {
    tb::Str255 item;
    tb::GetIndString(item, kHatchNameList, static_cast<std::int16_t>(n + 1));
    if (!item.Empty()) {
      name = item;
      return;
    }
  }
  BaseEntryName(n, name);
}

void THatchsHandler::SwapEntries(std::int16_t first, std::int16_t last) {
  for (std::int16_t n = std::max<std::int16_t>(first, 1); n <= last; ++n) {
    HatchEntry e;
    GetEntry(n, &e);
    for (HatchFamily& f : e.families) SwapHatchFamily(&f);
    SetEntry(n, &e);
  }
}

bool THatchsHandler::RunEntryDialog(void* buffer) {
  HatchEntry e;
  std::memcpy(&e, buffer, sizeof e);
  const bool ok = RunHatchDialog(owner_, e);
  std::memcpy(buffer, &e, sizeof e);
  return ok;
}

namespace {

// The fill value of hatch h, keeping the sign of a hand-over index.
std::int16_t HatchFillValue(std::int16_t h) {
  return static_cast<std::int16_t>(h < 0 ? -(-h + kHatchFillBase) : h + kHatchFillBase);
}

}  // namespace

bool THatchsHandler::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                                      const void*) {
  return space.RemapAttributeIndex(element, 7, HatchFillValue(n), nullptr, 0);
}

void THatchsHandler::ReplaceInElement(TAttributeSpace& space, tb::Handle element,
                                      std::int16_t oldIndex, std::int16_t newIndex) {
  space.RemapAttributeIndex(element, 7, HatchFillValue(oldIndex), nullptr,
                            HatchFillValue(newIndex));
}

void THatchsHandler::LowerReferencesAbove(TAttributeSpace& space, tb::Handle element,
                                          std::int16_t n) {
  space.LowerAttributeIndices(element, 7, HatchFillValue(n), kLastHatchFillValue, 1);
}

