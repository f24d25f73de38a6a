// The colours table: 192 built-in colours from the palette 'pltt' 128 and
// the user's own colours, each named. Elements hold colour values, not
// indices, so the table names and collects colours, and finds and selects
// the elements drawn in one.
//
// Stream form: u32 'V0.2', i16 user count u, u records of 38 bytes (u16 red,
// green, blue, then a Str31 name) as one run. Drawings of the previous
// format carry 'V0.1' and the same records.
#pragma once

#include "attributes/attribute_records.h"
#include "attributes/attributes_handler.h"

inline constexpr std::int16_t kSystemPaletteId = 128;
inline constexpr std::int16_t kFirstColourEntryCommand = 6110;

class TColorsHandler : public TAttributesHandler {
  ORB_FW_DECLARE_CLASS(TColorsHandler)
 public:
  TColorsHandler();
  ~TColorsHandler() override;

  tb::Handle UserBlock() const { return userColours_; }
  // Which element colour ElementUsesEntry compares: 2 the pen colour, 6 the
  // fill colour, anything else both.
  std::int32_t ColourSelector() const { return selector_; }
  void SetColourSelector(std::int32_t selector) { selector_ = selector; }
  tb::RGBColor Colour(std::int16_t n);

  void AddEntry(const void* colour) override;
  // A built-in index: its palette colour; a user index: the stored one;
  // otherwise black. The buffer receives the 6-byte colour value.
  void GetEntry(std::int16_t n, void* colour) override;
  // Only for a user index: the colour, and its generated name.
  void SetEntry(std::int16_t n, const void* colour) override;
  // A user index: the stored name; a built-in one: the generated name;
  // any other n leaves the name as it is.
  void GetEntryName(std::int16_t n, tb::Str255& name) override;
  void GetDefaultEntry(void* colour) override;  // white
  bool EntriesEqual(const void* a, const void* b) override;
  void SwapEntries(std::int16_t first, std::int16_t last) override;
  bool RunEntryDialog(void* colour) override;
  bool Read(const AttributeDocument* doc) override;
  void Write(const AttributeDocument* doc) override;
  void RunEntryCommand(std::int16_t n, fw::TObject* handler) override;
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;

 protected:
  void InitEntries() override;
  // Moves the records, names included, and shrinks the block.
  void RemoveEntryAt(std::int16_t n) override;

 private:
  ColourEntry* UserRecord(std::int16_t n);
  tb::Handle userColours_;
  std::int32_t selector_ = 0;
};

// "R: r G: g B: b", each the component's percentage (component x 100 / 65535).
tb::Str255 GeneratedColourName(const tb::RGBColor& colour);
// The system palette's colour n (1..192); black when the palette is missing.
tb::RGBColor SystemPaletteColour(std::int16_t n);
