// What the document's command switch asks of the tools and the drawing
// views: choosing a tool by its command, finishing and cancelling the
// current one, the work view and the 3D view of the document's drawing
// windows with their in-place text editors, and the attribute and tool
// commands that the switch posts.
#include "views/command_hooks_views.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "attributes/attribute_tables.h"
#include "attributes/attributes_command.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "core/layout.h"
#include "document/command_hooks.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "document/text_style_palette.h"
#include "platform/framework/application.h"
#include "platform/fonts/font_numbers.h"
#include "platform/fonts/script_fonts.h"
#include "platform/framework/text_view.h"
#include "platform/textedit/te_types.h"
#include "tools/tool_action_command.h"
#include "tools2d/one_line_text_editor.h"
#include "views/active_view.h"
#include "views/app_window.h"
#include "views/trackers.h"
#include "views/view_3d.h"
#include "views/work_view.h"

namespace {

// The layout's current view when it is a work view of the document.
TWorkView* CurrentWorkView(TMainDocument& d) {
  if (!d.layout) return nullptr;
  auto* view = dynamic_cast<TWorkView*>(d.layout->view);
  return view && view->Document() == &d ? view : nullptr;
}

// The drawing view's text editor that is open: the one-line editor while it
// edits an element, else the floating editor while it is shown.
fw::TTEView* OpenTextEditor(TWorkView* view) {
  if (!view) return nullptr;
  if (auto* one = dynamic_cast<TUneLineTEView*>(view->oneLineEditor); one && one->IsEditing())
    return one;
  auto* block = dynamic_cast<fw::TTEView*>(view->blockEditor);
  return block && block->IsShownOnScreen() ? block : nullptr;
}

T3DView* DocumentView3D(TMainDocument& d) { return static_cast<T3DView*>(d.view3D); }

class ViewsCommandHooks : public DocumentCommandHooks {
 public:
  bool SelectToolById(TToolHandler& tools, std::int16_t command, std::int16_t mode) override {
    return tools.SelectToolById(command, mode);
  }
  // The tool completes with the points it has, as a double click ends it:
  // its rubber band goes, and a tool short of its minimum keeps collecting.
  void FinishTool(TToolHandler& tools) override { FinishCurrentTool(tools); }
  void CancelTool(TToolHandler& tools, bool flag) override { tools.CancelTool(flag); }

  bool HasCurrentWorkView(TMainDocument& d) override { return CurrentWorkView(d) != nullptr; }
  bool Has3DView(TMainDocument& d) override { return DocumentView3D(d) != nullptr; }
  bool Is3DViewShown(TMainDocument& d) override {
    T3DView* view = DocumentView3D(d);
    return view && view->GetWindow() && view->IsShown();
  }
  void ViewCommand(TMainDocument& d, bool workView, std::int16_t command) override {
    if (workView) {
      if (TWorkView* view = CurrentWorkView(d)) view->ViewCommand(command);
    } else if (T3DView* view = DocumentView3D(d)) {
      view->ViewCommand(command);
    }
  }
  void MakeCurrentView(TMainDocument& d, bool workView) override {
    if (workView) {
      if (TWorkView* view = CurrentWorkView(d)) SetCurrentActiveView(view);
    } else if (T3DView* view = DocumentView3D(d)) {
      SetCurrentActiveView(view);
    }
  }
  bool TextEditorActive(TMainDocument& d) override {
    TWorkView* view = CurrentWorkView(d);
    return view && view->TextEditorOpen();
  }
  void CommitTextEditing(TMainDocument& d) override {
    if (TWorkView* view = CurrentWorkView(d)) view->CommitTextEditors();
  }
  void RestyleTextEditor(TMainDocument& d, std::int16_t mode, std::int32_t value) override {
    fw::TTEView* editor = OpenTextEditor(CurrentWorkView(d));
    if (!editor) return;
    // The parts the mode names take the value; the editor's class decides
    // what they apply to (the one-line editor: its whole text).
    tb::TextStyle style = editor->GetStyleAt(editor->GetSelStart());
    const auto v = static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
    if (mode & tb::doFont) {
      // The characters a font choice restyles (the one-line editor's whole
      // text, otherwise the selection) keep reading alike: ASCII reads
      // alike in every script, so a choice made while the user types in
      // another script takes the family's number there, and what is typed
      // next is kept in that script's character set; other characters keep
      // their script, the chosen family taking its number in it.
      style.tsFont = v;
      const std::string text = editor->GetText();
      const bool whole = dynamic_cast<TUneLineTEView*>(editor) != nullptr;
      const std::size_t from = whole ? 0 : std::size_t(std::max(editor->GetSelStart(), 0));
      const std::size_t to = whole ? text.size()
                                   : std::min(text.size(), std::size_t(std::max(editor->GetSelEnd(), 0)));
      bool ascii = true;
      for (std::size_t i = from; i < to; ++i)
        if (static_cast<std::uint8_t>(text[i]) >= 0x80) ascii = false;
      if (ascii) {
        style.tsFont = FontForTyping(v);
      } else if (const int script = tb::ScriptOfFont(editor->GetStyleAt(std::int32_t(from)).tsFont);
                 script != tb::ScriptOfFont(v)) {
        if (const std::int16_t n = tb::FontNumberInScript(tb::FontNameOf(v), script); n != 0)
          style.tsFont = n;
      }
    }
    if (mode & tb::doFace) style.tsFace = static_cast<tb::Style>(v);
    if (mode & tb::doSize) style.tsSize = static_cast<std::int16_t>(std::max<std::int16_t>(v, 1));
    editor->RedrawText(editor->GetSelStart(), editor->GetSelEnd(), mode, style, true);
  }
  void SetTextEditorJustification(TMainDocument& d, std::int16_t just) override {
    fw::TTEView* editor = OpenTextEditor(CurrentWorkView(d));
    if (!editor) return;
    editor->SetJustification(just, true);
    // A change of no style part: the editor hands its state on (the
    // one-line editor to its element).
    editor->RedrawText(editor->GetSelStart(), editor->GetSelEnd(), 0, editor->GetTextStyle(), true);
  }
  void RedrawWorkView(TMainDocument& d) override {
    if (TWorkView* view = CurrentWorkView(d)) view->ForceRedraw();
  }

  TVrelCommand* NewAttributesCommand(TMainDocument& d, std::int16_t command) override {
    TDocumentCommandTarget* target = DocumentCommandTarget(d);
    if (!target) return nullptr;
    auto* made = new TAttributesCommand();
    made->InitForTarget(static_cast<fw::CommandNumber>(command), target);
    return made;
  }
  std::int32_t ColourEntryRGB(TMainDocument& d, std::int16_t n) override {
    TAttributeTables* tables = DocumentAttributeTables(d);
    if (!tables) return 0;
    const tb::RGBColor c = tables->Colours().Colour(n);
    return (std::int32_t(c.red >> 8) << 16) | (std::int32_t(c.green >> 8) << 8) | (c.blue >> 8);
  }
  void PostToolAction(TMainDocument& d, std::int16_t toolCommand, const double points[4]) override {
    TToolHandler* tools = d.toolHandler;
    TTool* tool = tools ? tools->FindToolById(toolCommand) : nullptr;
    if (!tool) return;
    tb::Handle buffer = tb::NewHandleClear(4 * sizeof(double));
    if (!buffer) tb::Failure(tb::kMemFullErr);
    std::memcpy(tb::Deref(buffer), points, 4 * sizeof(double));
    auto* command = new TToolActionCommand();
    command->Configure(toolCommand, &d, true, true, nullptr);
    command->kind = tool->kind;
    command->pointCount = 2;
    command->points = buffer;
    command->layerHandler = d.currentSpace;
    command->toolHandler = tools;
    if (fw::TApplication* app = fw::GetApplication()) {
      app->PostCommand(command);
    } else {
      d.PerformCommand(command);
    }
  }
};

ViewsCommandHooks gCommandHooks;
DocumentCommandHooks* gPreviousCommandHooks = nullptr;

}  // namespace

void InstallViewsCommandHooks() { gPreviousCommandHooks = SetDocumentCommandHooks(&gCommandHooks); }

void ReleaseViewsCommandHooks() {
  if (GetDocumentCommandHooks() == &gCommandHooks) SetDocumentCommandHooks(gPreviousCommandHooks);
  gPreviousCommandHooks = nullptr;
}
