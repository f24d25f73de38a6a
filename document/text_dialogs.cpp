#include "document/text_dialogs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/resources/resource_strings.h"
#include "platform/text/pstring.h"

namespace {

TextDialogPresenter gTextPresenter;
ListPickerPresenter gPickerPresenter;

std::string StringItem(std::int16_t list, std::int16_t item) {
  tb::Str255 text;
  tb::GetIndString(text, list, item);
  return text.Str();
}

// The kit's validator calling the caller's check.
bool CallCheck(const tb::Str255& text, void* data) {
  const auto& check = *static_cast<const std::function<bool(std::string_view)>*>(data);
  return check(text.View());
}

}  // namespace

TextDialogPresenter SetTextDialogPresenter(TextDialogPresenter presenter) {
  return std::exchange(gTextPresenter, std::move(presenter));
}

ListPickerPresenter SetListPickerPresenter(ListPickerPresenter presenter) {
  return std::exchange(gPickerPresenter, std::move(presenter));
}

bool AskTextDialog(std::int16_t titleItem, std::int16_t promptItem, std::string& text,
                   const std::function<bool(std::string_view)>& validate, bool allowEmpty) {
  if (gTextPresenter) {
    TextDialogRequest request{StringItem(kTextDialogStringsId, titleItem),
                              StringItem(kTextDialogStringsId, promptItem), validate, allowEmpty};
    std::string answer = text;
    if (!gTextPresenter(request, answer)) return false;
    text = answer;
    return true;
  }
  tb::Str255 answer(std::string_view(text).substr(0, 255));
  std::function<bool(std::string_view)> check = validate;
  if (!AskTextDialog(titleItem, promptItem, answer, allowEmpty, check ? &CallCheck : nullptr,
                     &check))
    return false;
  text = answer.Str();
  return true;
}

tb::Handle MakeNameBlock(const std::vector<std::string>& names) {
  tb::Handle block = tb::NewHandleClear(std::int32_t(names.size()) * kNameEntrySize);
  if (!block && !names.empty()) return block;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const tb::Str31 name(std::string_view(names[i]).substr(0, 31));
    std::memcpy(tb::Deref(block) + i * kNameEntrySize, name.bytes, kNameEntrySize);
  }
  return block;
}

std::string NameBlockEntry(tb::Handle names, std::int32_t index) {
  if (!names || index < 0 || (index + 1) * kNameEntrySize > tb::GetHandleSize(names)) return {};
  const std::uint8_t* entry =
      reinterpret_cast<const std::uint8_t*>(tb::Deref(names)) + index * kNameEntrySize;
  const std::size_t length = std::min<std::size_t>(entry[0], 31);
  return std::string(reinterpret_cast<const char*>(entry + 1), length);
}

bool RunListPickerDialog(std::int16_t titleItem, tb::Handle names, std::int32_t& count) {
  if (!names) return false;
  if (!gPickerPresenter) {
    std::int16_t shown = static_cast<std::int16_t>(std::clamp<std::int32_t>(count, 0, INT16_MAX));
    if (!RunListPickerDialog(titleItem, names, shown)) return false;
    count = shown;
    return true;
  }
  std::vector<std::string> list;
  for (std::int32_t i = 0; i < count; ++i) list.push_back(NameBlockEntry(names, i));
  const std::size_t before = list.size();
  if (!gPickerPresenter(StringItem(kListPickerStringsId, titleItem), list)) return false;
  // The picker only removes names.
  if (list.size() > before) list.resize(before);
  std::memset(tb::Deref(names), 0, std::size_t(count) * kNameEntrySize);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const tb::Str31 name(std::string_view(list[i]).substr(0, 31));
    std::memcpy(tb::Deref(names) + i * kNameEntrySize, name.bytes, kNameEntrySize);
  }
  count = std::int32_t(list.size());
  return true;
}

DialogPoser SetDialogPoser(DialogPoser poser) { return SetModalDialogLoop(std::move(poser)); }

std::uint32_t PoseDocumentDialog(fw::TWindow& window) { return RunModalDialogView(&window); }
