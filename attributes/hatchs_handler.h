// The hatches table: up to four families of parallel lines per hatch. An
// element refers to hatch h through its fill value h + 255 (values 256 to
// 512), which it shares with the fill patterns (1 to 254).
#pragma once

#include "attributes/attribute_records.h"
#include "attributes/entry_block_handler.h"

inline constexpr std::int16_t kHatchFillBase = 255;
inline constexpr std::int16_t kLastHatchFillValue = 512;
inline constexpr std::int16_t kHatchNameList = 324;  // 'STR#' of the hatch names

class THatchsHandler : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(THatchsHandler)
 public:
  THatchsHandler();
  // 'STR#' 324 item n + 1; the base name when that is empty or n < 1.
  void GetEntryName(std::int16_t n, tb::Str255& name) override;
  void SwapEntries(std::int16_t first, std::int16_t last) override;
  // The hatch editor on the entry; the buffer holds the edited hatch,
  // which the table stores only when the answer is true (OK).
  bool RunEntryDialog(void* buffer) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  // Old hatch index to new (a negative new index -j, used while entries are
  // handed over, gives the fill value -(j + 255)).
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;

 protected:
  void InitEntries() override;
  // Only hatch values above the deleted one move; patterns stay.
  void LowerReferencesAbove(TAttributeSpace& space, tb::Handle element, std::int16_t n) override;
  // Out of range: hatch 1.
  void OutOfRangeEntry(void* buffer) override;
};
