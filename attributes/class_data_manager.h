// The element classes table: a class is a name with eight named fields.
// Entry 1 is the built-in default class (from 'STR#' 151, never written);
// user classes follow, all in one block of 288-byte records. Elements refer
// to their class by name, in the class data of their extra-data block.
//
// Stream form: u32 'V0.1', i16 user count N, N records of 288 bytes.
#pragma once

#include "attributes/attribute_records.h"
#include "attributes/entry_block_handler.h"

inline constexpr std::int16_t kElementClassList = 151;

class TClassDataManager : public TEntryBlockHandler {
  ORB_FW_DECLARE_CLASS(TClassDataManager)
 public:
  TClassDataManager();

  // The record's class name; out of range leaves the name as it is.
  void GetEntryName(std::int16_t n, tb::Str255& name) override;
  bool Read(const AttributeDocument* doc) override;
  void Write(const AttributeDocument* doc) override;
  bool RunEntryDialog(void* record) override;
  // The base behaviour, then the block shrunk to the built-in record.
  void RemoveUserEntries() override;
  // True when the element, or an element it holds, has class data naming
  // this class.
  bool ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t n,
                        const void* entry) override;
  // Out of range: nothing is copied.
  void GetEntry(std::int16_t n, void* buffer) override;
  // The class manager dialog on this table; true when it ended with OK.
  bool ManageElementClasses();

 protected:
  // Entry 1 from 'STR#' 151: item 1 the class name, items 2..9 the field
  // names, each cut to 31 characters.
  void InitEntries() override;
  // Elements name their class: nothing to renumber.
  void LowerReferencesAbove(TAttributeSpace&, tb::Handle, std::int16_t) override {}
};
