// The two small dialogs the document's name commands use: the text-entry
// dialog (a title, a prompt and one name with a check run on OK) and the
// list picker (the user removes names from a list).
//
// Both are the kit's modal dialogs on 'View' templates 1005 and 2865 (see
// ui/dialogs/name_dialogs.h); these forms take and give the document's
// texts and lists. A caller may install a presenter that answers in their
// place (the tests of the name commands do); without one the dialogs run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/memory/memory.h"
#include "ui/dialogs/modal_runner.h"
#include "ui/dialogs/name_dialogs.h"

// 'STR#' 161 holds the titles and prompts of the text-entry dialogs, 164
// the titles of the list picker.
inline constexpr std::int16_t kTextDialogStringsId = kNameDialogStrings;
inline constexpr std::int16_t kListPickerStringsId = kListPickerStrings;

struct TextDialogRequest {
  std::string title;
  std::string prompt;
  // Run when the user confirms a text; false keeps the dialog open.
  std::function<bool(std::string_view)> validate;
  // False: an empty text is refused with message 12 before the check runs.
  bool allowEmpty = false;
};
// Shows the request with `text` in the field; on OK `text` holds the
// confirmed text (which passed the check). Answers false when cancelled.
using TextDialogPresenter = std::function<bool(const TextDialogRequest&, std::string& text)>;
// Lets the user remove names; `names` comes back shortened. Answers false
// when cancelled.
using ListPickerPresenter =
    std::function<bool(const std::string& title, std::vector<std::string>& names)>;
TextDialogPresenter SetTextDialogPresenter(TextDialogPresenter presenter);
ListPickerPresenter SetListPickerPresenter(ListPickerPresenter presenter);

// The text-entry dialog with the title and prompt items of 'STR#' 161 and
// `text` proposed; true on OK with the confirmed text in `text`. On OK an
// empty text is refused (unless `allowEmpty`), then `validate` runs; while
// either refuses, the dialog stays open. Cancel leaves `text` as it was.
bool AskTextDialog(std::int16_t titleItem, std::int16_t promptItem, std::string& text,
                   const std::function<bool(std::string_view)>& validate, bool allowEmpty = false);
// The list picker titled with item `titleItem` of 'STR#' 164 over `count`
// 32-byte length-prefixed names of the block. On OK the names that remain
// are written back in order and `count` becomes their number; true then.
// Cancel leaves the block and `count` as they were.
bool RunListPickerDialog(std::int16_t titleItem, tb::Handle names, std::int32_t& count);

// A block of 32-byte length-prefixed names (each cut to 31 characters).
tb::Handle MakeNameBlock(const std::vector<std::string>& names);
std::string NameBlockEntry(tb::Handle names, std::int32_t index);  // index from 0

// Runs a dialog window modally through RunModalDialogView and answers the
// identifier of the item that dismissed it. A caller may install another
// modal loop (the tests fill the fields and answer OK or Cancel); the
// dialog is counted either way.
using DialogPoser = ModalDialogLoop;
DialogPoser SetDialogPoser(DialogPoser poser);
std::uint32_t PoseDocumentDialog(fw::TWindow& window);
