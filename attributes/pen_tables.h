// The line-weights, line-heads and line-types tables: small tables of all
// their entries in one block, with a modal dialog each to define a new
// entry or change a user entry.
#pragma once

#include "attributes/attribute_records.h"
#include "attributes/entry_block_handler.h"

// Pen widths in metres (f32), referred to by an element's line-weight index.
class TLineWeightsHandler : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(TLineWeightsHandler)
 public:
  TLineWeightsHandler();
  float Weight(std::int16_t n);
  void SwapEntries(std::int16_t first, std::int16_t last) override;
  bool RunEntryDialog(void* buffer) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;

 protected:
  void InitEntries() override;
};

// Line heads (LineHeadEntry), referred to by an element's start-head and
// end-head indices.
class TLineCapsHandler : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(TLineCapsHandler)
 public:
  TLineCapsHandler();
  // Kind, width and length; the work fields do not count.
  bool EntriesEqual(const void* a, const void* b) override;
  void SwapEntries(std::int16_t first, std::int16_t last) override;
  bool RunEntryDialog(void* buffer) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;

 protected:
  void InitEntries() override;
};

// Dash patterns (LineTypeEntry), referred to by an element's line-type index.
class TLineTypesHandler : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(TLineTypesHandler)
 public:
  TLineTypesHandler();
  // The counts and the first count lengths; lengths beyond do not count.
  bool EntriesEqual(const void* a, const void* b) override;
  void SwapEntries(std::int16_t first, std::int16_t last) override;
  bool RunEntryDialog(void* buffer) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  void ReplaceInElement(TAttributeSpace& space, tb::Handle element, std::int16_t oldIndex,
                        std::int16_t newIndex) override;

 protected:
  void InitEntries() override;
};

// A dash pattern taken back from the dialog is valid when it uses at most 8
// lengths that add up to more than 0.
bool IsValidDashPattern(const LineTypeEntry& entry);
