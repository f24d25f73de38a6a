// The common model of the attribute tables. TGenericAttributesHandler is an
// indexed table: entries are numbered from 1, the built-in entries first
// (never written, never deleted), the user entries after them, at most
// 32000 in all; index 0 and indices past the count give the table's default
// entry. It finds entries by value and by name, fills menus with their
// names, and writes and reads its block of the drawing's attribute section:
//
//   u32 version tag (writer's byte order), i16 user count u,
//   u entries of the entry size (the base form; some tables write their own)
//
// TAttributesHandler ties a table to a drawing: its owner is the drawing's
// layout (units for the entry dialogs; may be null), and it deletes entries
// with the in-use check and renumbering of element references, and selects
// the elements that use an entry, through a TAttributeSpace.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "attributes/attribute_space.h"
#include "attributes/attribute_stream.h"
#include "core/attribute_table.h"
#include "platform/framework/object.h"
#include "platform/menus/menu_types.h"
#include "platform/text/four_char_code.h"
#include "platform/text/pstring.h"

class TLayOut;

inline constexpr std::int16_t kMaxAttributeEntries = 32000;
inline constexpr std::int16_t kAttributeKindNameList = 149;  // 'STR#' of the tables' kind names
inline constexpr std::int16_t kEntryInUseMessage = 111;      // of 'STR#' 162
inline constexpr std::int16_t kTableFullMessage = 168;       // of 'STR#' 162
inline constexpr std::uint32_t kAttributeTagV01 = tb::FourCC("V0.1");
inline constexpr std::uint32_t kAttributeTagV02 = tb::FourCC("V0.2");

class TGenericAttributesHandler : public fw::TObject, public TAttributeTableAccess {
  ORB_FW_DECLARE_CLASS(TGenericAttributesHandler)
 public:
  TGenericAttributesHandler() = default;
  TGenericAttributesHandler(const TGenericAttributesHandler&) = delete;
  TGenericAttributesHandler& operator=(const TGenericAttributesHandler&) = delete;
  ~TGenericAttributesHandler() override = default;

  std::int16_t Kind() const { return kind_; }
  std::int16_t Maximum() const { return maximum_; }
  std::int16_t BuiltInCount() const { return builtInCount_; }
  std::int16_t UserCount() const { return userCount_; }
  std::int32_t EntrySize() const { return entrySize_; }
  std::uint32_t VersionTag() const { return versionTag_; }
  std::int32_t ElementCode() const { return elementCode_; }
  // An in-memory byte some tables set; never written.
  std::uint8_t Flag() const { return flag_; }
  // A zeroed buffer of the entry size, for GetEntry and its kin.
  std::vector<std::uint8_t> EntryBuffer() const {
    return std::vector<std::uint8_t>(static_cast<std::size_t>(entrySize_), 0);
  }

  virtual void InitializeHook() {}
  // Adds the entry at the end when the table is not full (nothing otherwise).
  virtual void AddEntry(const void* entry);
  // Runs the entry dialog on a user entry and stores the result on OK.
  virtual void EditEntry(std::int16_t n);
  void GetEntry(std::int16_t n, void* buffer) override = 0;
  void SetEntry(std::int16_t n, const void* buffer) override = 0;
  std::int16_t BuiltInEntryCount() override { return builtInCount_; }
  virtual void GetEntryName(std::int16_t n, tb::Str255& name);
  virtual void SpareHook() {}
  // Reads the table's block; false when the block was not understood (an
  // unknown tag or a count beyond the data): the attribute block's reading
  // then ends, and this table keeps what it held.
  virtual bool Read(const AttributeDocument* doc);
  virtual void Write(const AttributeDocument* doc);
  virtual void GetDefaultEntry(void* buffer) { GetEntry(1, buffer); }
  virtual void DisposeEntry(std::int16_t /*n*/) {}
  virtual std::int16_t FindEntry(const void* entry);
  virtual std::int16_t FindEntryByName(const tb::Str255& name);
  std::int16_t CountEntries() override {
    return static_cast<std::int16_t>(builtInCount_ + userCount_);
  }
  // The entry dialog on the default entry; added on OK. Answers the entry
  // count; a full table shows one alert, runs no dialog and answers 0.
  virtual std::int16_t NewEntry();
  virtual bool IsUserEntry(std::int16_t n) { return n > builtInCount_ && n <= CountEntries(); }
  virtual bool RunEntryDialog(void* /*buffer*/) { return false; }
  virtual bool EntriesEqual(const void* a, const void* b);
  virtual void RemoveUserEntries();
  virtual void PrepareTransferredEntry(void* /*entry*/) {}
  // Rebuilds the menu from the entry names; nothing without a menu.
  virtual void FillMenu(tb::MenuHandle menu);
  virtual void EntriesTransferred(const AttributeDocument* /*receiving*/) {}
  virtual void SwapEntries(std::int16_t /*first*/, std::int16_t /*last*/) {}

  bool IsFull() { return CountEntries() >= maximum_; }

  // Told when the user added, changed or deleted an entry (NewEntry,
  // EditEntry, DeleteEntry): the drawing that owns the table counts it as
  // a change, so that closing the drawing asks to save it.
  std::function<void()> userChanged;

 protected:
  // Runs userChanged when it is set.
  void NoteUserChange() {
    if (userChanged) userChanged();
  }
  // The kind name of 'STR#' 149.
  tb::Str255 KindName() const;
  // The base name: "No <kind>" out of range, else "<kind> <n>".
  void BaseEntryName(std::int16_t n, tb::Str255& name);

  std::int16_t kind_ = 0;
  std::int16_t maximum_ = kMaxAttributeEntries;
  std::int16_t builtInCount_ = 0;
  std::int16_t userCount_ = 0;
  std::int32_t entrySize_ = 4;
  std::uint32_t versionTag_ = kAttributeTagV01;
  std::int32_t elementCode_ = 0;
  std::uint8_t flag_ = 0;
};

class TAttributesHandler : public TGenericAttributesHandler {
  ORB_FW_DECLARE_CLASS(TAttributesHandler)
 public:
  TLayOut* Owner() const { return owner_; }
  // Sets the owner (may be null), runs InitializeHook and puts the built-in
  // entries in place.
  virtual void Init(TLayOut* owner);

  // Deletes a user entry nothing uses (message 162/111 when something does)
  // and lowers the references above it. Answers whether it was deleted.
  virtual bool DeleteEntry(std::int16_t n, TAttributeSpace& space);
  virtual void RunEntryCommand(std::int16_t /*n*/, fw::TObject* /*handler*/) {}
  virtual void SelectElementsUsing(std::int16_t n, TAttributeSpace& space);
  virtual void ReplaceInElement(TAttributeSpace& /*space*/, tb::Handle /*element*/,
                                std::int16_t /*oldIndex*/, std::int16_t /*newIndex*/) {}
  virtual bool ElementUsesEntry(TAttributeSpace& /*space*/, tb::Handle /*element*/,
                                std::int16_t /*n*/, const void* /*entry*/) {
    return false;
  }

 protected:
  // Puts the built-in entries in place (Init's last step).
  virtual void InitEntries() {}
  // Lowers the references above n after entry n was deleted; by default
  // through the element code, over the whole range.
  virtual void LowerReferencesAbove(TAttributeSpace& space, tb::Handle element, std::int16_t n);
  // The in-use test of DeleteEntry over every element and named entry.
  bool AnythingUses(TAttributeSpace& space, std::int16_t n, const void* entry);
  // Shows message 162/111 with the entry's name when something uses entry n.
  bool RefuseWhenInUse(std::int16_t n, TAttributeSpace& space);
  // Frees entry n and moves the entries above it one place down (the user
  // count is lowered by the caller).
  virtual void RemoveEntryAt(std::int16_t n);

  TLayOut* owner_ = nullptr;
};

// Raises the memory failure when a block could not be resized.
void ResizeAttributeBlock(tb::Handle block, std::int64_t size);
