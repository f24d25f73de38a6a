#include "attributes/attributes_handler.h"

#include <cstring>
#include <string>

#include "core/alerts.h"
#include "platform/menus/menu_definitions.h"
#include "platform/menus/menu_items.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/mac_roman_case.h"

ORB_FW_DEFINE_CLASS(TGenericAttributesHandler, TObject)
ORB_FW_DEFINE_CLASS(TAttributesHandler, TGenericAttributesHandler)

void ResizeAttributeBlock(tb::Handle block, std::int64_t size) {
  if (size < 0 || size > INT32_MAX) tb::Failure(tb::kMemFullErr, 0);
  tb::SetHandleSize(block, static_cast<tb::Size>(size));
  if (tb::MemError() != 0 || tb::GetHandleSize(block) != size) tb::Failure(tb::kMemFullErr, 0);
}

// ---- TGenericAttributesHandler ------------------------------------------------

void TGenericAttributesHandler::AddEntry(const void* entry) {
  if (IsFull()) return;
  ++userCount_;
  SetEntry(CountEntries(), entry);
}

void TGenericAttributesHandler::EditEntry(std::int16_t n) {
  if (!IsUserEntry(n)) return;
  std::vector<std::uint8_t> buffer = EntryBuffer();
  GetEntry(n, buffer.data());
  if (!RunEntryDialog(buffer.data())) return;
  SetEntry(n, buffer.data());
  NoteUserChange();
}

tb::Str255 TGenericAttributesHandler::KindName() const {
  tb::Str255 name;
  tb::GetIndString(name, kAttributeKindNameList, kind_);
  return name;
}

void TGenericAttributesHandler::BaseEntryName(std::int16_t n, tb::Str255& name) {
  const tb::Str255 kind = KindName();
  if (n < 1 || n > CountEntries()) {
    name.Assign("No " + kind.Str());
  } else {
    name.Assign(kind.Str() + " " + std::to_string(n));
  }
}

void TGenericAttributesHandler::GetEntryName(std::int16_t n, tb::Str255& name) {
  BaseEntryName(n, name);
}

std::int16_t TGenericAttributesHandler::FindEntry(const void* entry) {
  std::vector<std::uint8_t> buffer = EntryBuffer();
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 1; n <= count; ++n) {
    std::memset(buffer.data(), 0, buffer.size());
    GetEntry(n, buffer.data());
    if (EntriesEqual(buffer.data(), entry)) return n;
  }
  return 0;
}

std::int16_t TGenericAttributesHandler::FindEntryByName(const tb::Str255& name) {
  const std::string wanted = tb::UppercaseText(name.View());
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 1; n <= count; ++n) {
    tb::Str255 entryName;
    GetEntryName(n, entryName);
    if (tb::UppercaseText(entryName.View()) == wanted) return n;
  }
  return 0;
}

std::int16_t TGenericAttributesHandler::NewEntry() {
  if (IsFull()) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId, kTableFullMessage);
    AlertOk(message);
    return 0;
  }
  std::vector<std::uint8_t> buffer = EntryBuffer();
  GetDefaultEntry(buffer.data());
  if (RunEntryDialog(buffer.data())) {
    const std::int16_t before = CountEntries();
    AddEntry(buffer.data());
    if (CountEntries() != before) NoteUserChange();
  }
  return CountEntries();
}

bool TGenericAttributesHandler::EntriesEqual(const void* a, const void* b) {
  // Word by word, as the entries are made of 16-bit fields or pairs of them.
  return std::memcmp(a, b, static_cast<std::size_t>(entrySize_ / 2) * 2) == 0;
}

void TGenericAttributesHandler::RemoveUserEntries() {
  const std::int16_t count = CountEntries();
  for (std::int16_t n = static_cast<std::int16_t>(builtInCount_ + 1); n <= count; ++n)
    DisposeEntry(n);
  userCount_ = 0;
}

void TGenericAttributesHandler::FillMenu(tb::MenuHandle menu) {
  if (!menu) return;
  for (std::int16_t item = tb::CountMenuItems(menu); item >= 1; --item)
    tb::DeleteMenuItem(menu, item);
  const std::int16_t count = CountEntries();
  for (std::int16_t n = 1; n <= count; ++n) {
    tb::Str255 name;
    GetEntryName(n, name);
    // A placeholder first, then the name as plain text: characters of a
    // name are never read as menu markup.
    tb::AppendMenu(menu, "x");
    tb::SetMenuItemText(menu, tb::CountMenuItems(menu), name.View());
  }
  tb::CalcMenuSize(menu);
}

void TGenericAttributesHandler::Write(const AttributeDocument* doc) {
  PutAttributeI32(doc, static_cast<std::int32_t>(versionTag_));
  PutAttributeI16(doc, userCount_);
  std::vector<std::uint8_t> buffer = EntryBuffer();
  for (std::int16_t i = 1; i <= userCount_; ++i) {
    std::memset(buffer.data(), 0, buffer.size());
    GetEntry(static_cast<std::int16_t>(builtInCount_ + i), buffer.data());
    PutAttributeBytes(doc, buffer.data(), entrySize_);
  }
}

bool TGenericAttributesHandler::Read(const AttributeDocument* doc) {
  if (GetAttributeTag(doc) != versionTag_) return false;
  const std::int16_t count = GetAttributeI16(doc);
  if (!AttributeCountFits(count, entrySize_) || builtInCount_ + count > maximum_) return false;
  RemoveUserEntries();
  const std::int16_t first = static_cast<std::int16_t>(builtInCount_ + 1);
  std::vector<std::uint8_t> buffer = EntryBuffer();
  for (std::int16_t i = 0; i < count; ++i) {
    GetAttributeBytes(doc, buffer.data(), entrySize_);
    AddEntry(buffer.data());
  }
  if (doc && doc->otherByteOrder) SwapEntries(first, CountEntries());
  return true;
}

// ---- TAttributesHandler ---------------------------------------------------------

void TAttributesHandler::Init(TLayOut* owner) {
  owner_ = owner;
  InitializeHook();
  InitEntries();
}

bool TAttributesHandler::AnythingUses(TAttributeSpace& space, std::int16_t n, const void* entry) {
  const auto uses = [&](tb::Handle element) { return ElementUsesEntry(space, element, n, entry); };
  return space.ForEachElement(uses) || space.ForEachNamedEntryElement(uses);
}

void TAttributesHandler::LowerReferencesAbove(TAttributeSpace& space, tb::Handle element,
                                              std::int16_t n) {
  space.LowerAttributeIndices(element, elementCode_, n, INT16_MAX, 1);
}

bool TAttributesHandler::RefuseWhenInUse(std::int16_t n, TAttributeSpace& space) {
  std::vector<std::uint8_t> buffer = EntryBuffer();
  GetEntry(n, buffer.data());
  if (!AnythingUses(space, n, buffer.data())) return false;
  tb::Str255 name;
  GetEntryName(n, name);
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, kEntryInUseMessage);
  SetAlertParams(name, tb::Str255(), tb::Str255());
  AlertOk(message);
  return true;
}

void TAttributesHandler::RemoveEntryAt(std::int16_t n) {
  const std::int16_t count = CountEntries();
  DisposeEntry(n);
  std::vector<std::uint8_t> buffer = EntryBuffer();
  for (std::int16_t i = n; i < count; ++i) {
    std::memset(buffer.data(), 0, buffer.size());
    GetEntry(static_cast<std::int16_t>(i + 1), buffer.data());
    SetEntry(i, buffer.data());
  }
}

bool TAttributesHandler::DeleteEntry(std::int16_t n, TAttributeSpace& space) {
  const std::int16_t count = CountEntries();
  if (RefuseWhenInUse(n, space)) return false;
  if (!IsUserEntry(n)) return false;  // a built-in entry stays, without a message
  RemoveEntryAt(n);
  --userCount_;
  if (n != count) {
    const auto lower = [&](tb::Handle element) {
      LowerReferencesAbove(space, element, n);
      return false;
    };
    space.ForEachElement(lower);
    space.ForEachNamedEntryElement(lower);
  }
  NoteUserChange();
  return true;
}

void TAttributesHandler::SelectElementsUsing(std::int16_t n, TAttributeSpace& space) {
  space.BeginUpdateArea();
  std::vector<std::uint8_t> buffer = EntryBuffer();
  GetEntry(n, buffer.data());
  space.ForEachVisibleEditableBackward([&](tb::Handle element) {
    if (ElementUsesEntry(space, element, n, buffer.data())) {
      if (!space.SetSelected(element, true)) space.AddToUpdateArea(element);
    }
    return false;
  });
  space.InvalidateUpdateArea();
}
