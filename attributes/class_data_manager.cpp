/*
 * Keeps the element classes in one block of equal-sized records, the built-in class in front and
 * the user classes behind it, and carries the user part to and from the attribute stream. Reading
 * and clearing resize the block so that it matches the count. The general table code works through
 * these overrides: names are taken out of the records, the entry dialog edits a copy, and the
 * in-use check compares class names, because an element stores a name and no entry number.
 */
#include "attributes/class_data_manager.h"

#include <cstring>

#include "attributes/class_manager.h"
#include "attributes/entry_dialogs.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TClassDataManager, TEntryBlockHandler)

namespace {
constexpr std::int32_t kRecordSize = sizeof(ElementClassRecord);
}

TClassDataManager::TClassDataManager() {
  kind_ = 0;
  builtInCount_ = 1;
  entrySize_ = kRecordSize;
  elementCode_ = 13;
}

void TClassDataManager::InitEntries() {
  AllocateBuiltIns();
  ElementClassRecord record = InitClassRecord();
  tb::Str255 item;
  tb::GetIndString(item, kElementClassList, 1);
  record.name.Assign(item.View());
  for (std::int16_t k = 1; k <= 8; ++k) {
    tb::GetIndString(item, kElementClassList, static_cast<std::int16_t>(k + 1));
    record.fieldNames[k - 1].Assign(item.View());
  }
  SetEntry(1, &record);
}

void TClassDataManager::GetEntry(std::int16_t n, void* buffer) {
  if (n < 1 || n > CountEntries()) return;
  TEntryBlockHandler::GetEntry(n, buffer);
}

void TClassDataManager::GetEntryName(std::int16_t n, tb::Str255& name) {
  if (n < 1 || n > CountEntries()) return;
  ElementClassRecord record;
  GetEntry(n, &record);
  name.Assign(record.name.View());
}

void TClassDataManager::Write(const AttributeDocument* doc) {
  PutAttributeI32(doc, static_cast<std::int32_t>(versionTag_));
  PutAttributeI16(doc, userCount_);
  // The built-in record at the front is skipped: with two user classes the 576 bytes from offset
  // 288 are written.
  if (userCount_ > 0 && block_)
    PutAttributeBytes(doc, tb::Deref(block_) + kRecordSize, userCount_ * kRecordSize);
}

bool TClassDataManager::Read(const AttributeDocument* doc) {
  if (GetAttributeTag(doc) != versionTag_) return false;
  const std::int16_t count = GetAttributeI16(doc);
  // Both tests come before RemoveUserEntries, while the old classes can still be kept.
  if (!AttributeCountFits(count, kRecordSize) || builtInCount_ + count > maximum_) return false;
  RemoveUserEntries();  // reading replaces the user classes
  if (count > 0 && block_) {
    // One more record than count, for the built-in class: two user classes need 3 * 288 = 864
    // bytes. The block is dereferenced again afterwards, since resizing may move it.
    ResizeAttributeBlock(block_, std::int64_t(count + 1) * kRecordSize);
    GetAttributeBytes(doc, tb::Deref(block_) + kRecordSize, count * kRecordSize);
    NoteEntriesChanged();
    userCount_ = count;
  }
  return true;  // text only: nothing to swap
}

// The dialog edits a local copy, so a cancelled dialog leaves the caller's record as it was.
bool TClassDataManager::RunEntryDialog(void* record) {
  ElementClassRecord r;
  std::memcpy(&r, record, sizeof r);
  if (!RunClassDialog(r)) return false;
  std::memcpy(record, &r, sizeof r);
  return true;
}

bool TClassDataManager::ManageElementClasses() { return RunClassManager(*this); }

void TClassDataManager::RemoveUserEntries() {
  TEntryBlockHandler::RemoveUserEntries();
  if (block_) ResizeAttributeBlock(block_, kRecordSize);
}

bool TClassDataManager::ElementUsesEntry(TAttributeSpace& space, tb::Handle element, std::int16_t,
                                         const void* entry) {
  ElementClassRecord record;
  std::memcpy(&record, entry, sizeof record);
  // A class that a group member (or a symbol's element) belongs to is in
  // use as much as one a top-level element belongs to.
  return space.ForEachElementAndMember(element, [&](tb::Handle node) {
    ElementClassBlock block;
    // Case is ignored but accents count, so an element naming "door" keeps the class "Door" in
    // use. An element without class data uses no class.
    return space.ReadElementClassBlock(node, &block) &&
           tb::EqualString(block.className.View(), record.name.View(), false, true);
  });
}
