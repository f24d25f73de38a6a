// The fill-patterns table: colour pixel patterns of the platform's drawing
// layer, 35 built in (the 'ppat' resources 128 to 162) and user patterns made
// from pictures. An element refers to pattern v through its fill value v
// (1 to 254), a field it shares with the hatches (255 and above).
//
// Stream form of one user pattern (writer's byte order):
//   i16 pattern type
//   u32 L1, the 50-byte pixel map      (base address and colour-table fields
//                                       written as 0, replaced on reading)
//   u32 L2, the colour table           (i32 seed, i16 flags, i16 size,
//                                       size + 1 entries of value, r, g, b)
//   u32 L3, the pattern data           (bounds height rows of row bytes)
// Drawings of the older format store a picture instead (u32 L, L bytes).
#pragma once

#include "attributes/entry_block_handler.h"
#include "platform/quickdraw/qd_types.h"

inline constexpr std::int16_t kFirstPatternResource = 128;
inline constexpr std::int16_t kLastPatternFillValue = 254;

class TPixPatsHandler : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(TPixPatsHandler)
 public:
  TPixPatsHandler();
  ~TPixPatsHandler() override;

  tb::PixPatHandle Pattern(std::int16_t n);
  // Frees a user pattern and what it owns.
  void DisposeEntry(std::int16_t n) override;
  // Equal bounds and equal pattern data.
  bool EntriesEqual(const void* a, const void* b) override;
  // Replaces the reference by an independent copy of the pattern.
  void PrepareTransferredEntry(void* entry) override;
  // On OK the edited copy replaces the pattern, which is freed.
  void EditEntry(std::int16_t n) override;
  // The fill-pattern editor on an independent copy of the buffer's
  // pattern; on OK the buffer holds the new pattern, otherwise none.
  bool RunEntryDialog(void* buffer) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;
  bool Read(const AttributeDocument* doc) override;
  void Write(const AttributeDocument* doc) override;
  // Reading swaps each pattern itself.
  void SwapEntries(std::int16_t, std::int16_t) override {}
  // Height and width of pattern n's bounds, and its bit depth for export:
  // 1 below 32, 24 from 32.
  void PixPatSize(std::int16_t n, std::int16_t* height, std::int16_t* width, std::int16_t* depth);
  // Called while the drawing is set up; nothing to do.
  void PrepareForDrawing() {}

 protected:
  void InitEntries() override;
  // Only pattern values above the deleted one move; hatch values stay.
  void LowerReferencesAbove(TAttributeSpace& space, tb::Handle element, std::int16_t n) override;
};

// Writes one pattern in its stream form.
void WritePixPat(const AttributeDocument* doc, tb::PixPatHandle pattern);
// Reads one pattern; none when its lengths or fields are damaged (its bytes
// are then passed over) or memory runs out. Answers false when the data ends
// before the lengths it announces: the block cannot be read further.
bool ReadPixPat(const AttributeDocument* doc, tb::PixPatHandle* pattern);
// A full-colour pattern drawn from a picture: with `resize` the pattern is a
// power of two from 8 to 128 pixels in each direction, not above the
// picture's frame; otherwise the frame's size. None when it cannot be made.
tb::PixPatHandle PictureToPixPat(tb::PicHandle picture, bool resize);
