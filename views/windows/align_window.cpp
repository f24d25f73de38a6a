/*
 * Turns two rows of picture buttons into one align command for the front document. ShowAlignWindow
 * selects the open window or makes it from its template, and DoPostCreate looks up the buttons by
 * their ids. Presses move the highlight within a row; that highlight is the sole record of the
 * choice, and RowChoice reads it back when the apply button is pressed. Close and the destructor
 * both drop the shared pointer, so the next show makes a new window.
 */
#include "views/windows/align_window.h"

#include <string>

#include "core/app_globals.h"
#include "document/main_document.h"
#include "document/vrel_command.h"
#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/template_reader.h"
#include "ui/dialogs/dialog_unit.h"

ORB_FW_DEFINE_CLASS(TAlignFloatWindow, T3DFloatWindow)

namespace {

constexpr fw::IDType kApplyId = fw::MakeID("Appl");

TAlignFloatWindow* gAlignWindow = nullptr;

// Packs three prefix characters and one digit, the first character highest: "alv" with 3 gives
// 'alv3'. k has to stay a single digit.
fw::IDType ButtonId(const char* prefix, int k) {
  fw::IDType id = 0;
  for (int i = 0; i < 3; ++i) id = (id << 8) | static_cast<std::uint8_t>(prefix[i]);
  return (id << 8) | static_cast<std::uint8_t>('0' + k);
}

}  // namespace

TAlignFloatWindow::~TAlignFloatWindow() {
  if (gAlignWindow == this) gAlignWindow = nullptr;
}

void TAlignFloatWindow::DoPostCreate() {
  T3DFloatWindow::DoPostCreate();
  for (int k = 1; k <= 8; ++k) {
    vertical[std::size_t(k - 1)] = dynamic_cast<fw::TControl*>(FindSubviewById(ButtonId("alv", k)));
    horizontal[std::size_t(k - 1)] =
        dynamic_cast<fw::TControl*>(FindSubviewById(ButtonId("alh", k)));
  }
  // With the first button of both rows on, RowChoice gives 0 twice, so applying at once does
  // nothing.
  if (horizontal[0]) horizontal[0]->SetHilite(true, false);
  if (vertical[0]) vertical[0]->SetHilite(true, false);
}

std::int16_t TAlignFloatWindow::RowChoice(bool verticalRow) const {
  const auto& row = verticalRow ? vertical : horizontal;
  std::int16_t choice = 0;
  for (int k = 2; k <= 8; ++k)
    if (row[std::size_t(k - 1)] && row[std::size_t(k - 1)]->IsHilited())
      choice = std::int16_t(k - 1);
  return choice;
}

void TAlignFloatWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                       const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (IsSkippedDialogEvent(eventNumber)) return;
  auto* view = dynamic_cast<fw::TView*>(source);
  if (!view) return;
  if (view->GetIdentifier() == kApplyId) {
    auto* document = dynamic_cast<TMainDocument*>(gFrontDocument);
    const std::int16_t v = RowChoice(true);
    const std::int16_t h = RowChoice(false);
    if (!document || (v == 0 && h == 0)) return;
    auto* command = new TVrelCommand();
    command->InitForDocument(kAlignCommand, *document);
    command->alignType = h;
    command->alignKind = v;
    // The application takes the posted command; without an application it is freed here.
    if (fw::TApplication* app = fw::GetApplication()) {
      app->PostCommand(command);
    } else {
      command->Free();
    }
    return;
  }
  for (auto* row : {&vertical, &horizontal}) {
    bool inRow = false;
    // source is not null at this point, so a missing button, held as null, cannot match it.
    for (fw::TControl* b : *row) inRow = inRow || b == source;
    if (!inRow) continue;
    // Exactly the pressed button of the row is on.
    for (fw::TControl* b : *row)
      if (b) b->SetHilite(b == source, true);
  }
}

void TAlignFloatWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  ReturnTargetToDocument();
}

void TAlignFloatWindow::Close() {
  // Dropped before the base class closes the window, so GetAlignWindow no longer returns it
  // meanwhile.
  if (gAlignWindow == this) gAlignWindow = nullptr;
  T3DFloatWindow::Close();
}

TAlignFloatWindow* GetAlignWindow() { return gAlignWindow; }

TAlignFloatWindow* ShowAlignWindow() {
  if (gAlignWindow) {
    gAlignWindow->Select();
    return gAlignWindow;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kAlignWindowViewId);
  gAlignWindow = dynamic_cast<TAlignFloatWindow*>(window);
  if (!gAlignWindow) {
    // A window of another class is freed before the failure is raised.
    if (window) window->Free();
    tb::Failure(fw::kTemplateBadFieldErr, 0, "view 2990");
  }
  gAlignWindow->Open();
  return gAlignWindow;
}
