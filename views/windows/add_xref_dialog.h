// The add-xref dialog (view 1042): what a native drawing offers to the
// subscribe tool, its publications ('XR2D' blocks) or its named views
// ('VIEL' blocks 1 to 7), chosen with 'TpC1' and 'TpC2'; a preview of the
// chosen entry with its scale in 'Scal'; and the position pop-up 'Posi'
// (1 at the source's own coordinates, 2 by clicking), dimmed at 1 for
// named views, which are always placed where they are. Entries whose block
// holds no elements cannot be chosen; a list without a usable source shows
// "********" for its items.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/framework/control.h"
#include "platform/framework/control_popup.h"
#include "ui/dialogs/lists.h"
#include "ui/look/windows.h"
#include "views/element_preview.h"

class TXRefTextListView;
class TXRefDrawView;
class TXRefSubscriTool;
struct AddXRefChoice;

inline constexpr std::int16_t kAddXRefView = 1042;
inline constexpr std::int16_t kNoPublicationsMessage = 141;  // of 'STR#' 162

class TAddXRefWindow : public T3DWindow {
  ORB_FW_DECLARE_CLASS(TAddXRefWindow)
 public:
  void DoPostCreate() override;
  void RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                      const tb::EventRecord* event) override;

  std::uint8_t flag = 1;
  fw::TCheckBox* publications = nullptr;  // 'TpC1'
  fw::TCheckBox* views = nullptr;         // 'TpC2'
  fw::TPopup* position = nullptr;         // 'Posi'
  std::int16_t rememberedPosition = 0;
  fw::TStaticText* scale = nullptr;  // 'Scal'
  std::uint32_t kind = 0x20202020;
};

class TXRefTextListView : public T3DTextListView {
  ORB_FW_DECLARE_CLASS(TXRefTextListView)
 public:
  TXRefTextListView() = default;
  TXRefTextListView(const TXRefTextListView& other) : T3DTextListView(other) {}
  ~TXRefTextListView() override;

  void DoPostCreate() override;
  std::string ItemTextAt(std::int32_t item) const override;
  void ReplaceSelection(const std::set<fw::GridCell>& cells, bool redraw) override;
  bool IsValidItem(std::int32_t item) const override;

  // The element count of entry n of the shown kind; -1 when it cannot be
  // read.
  std::int32_t EntryCount(std::int32_t item) const;

  std::int16_t usable = 0;  // 0: no usable source
  std::filesystem::path source;
  TXRefDrawView* preview = nullptr;
  std::uint32_t kind = 0x20202020;
  mutable std::int16_t validity = -1;  // -1 not set, 1 valid, 0 not valid
};

class TXRefDrawView : public TDrawElementInView {
  ORB_FW_DECLARE_CLASS(TXRefDrawView)
 public:
  TXRefDrawView() { fromScratch = true; }
  TXRefDrawView(const TXRefDrawView& other) : TDrawElementInView(other) {}
  void DoPostCreate() override;
  tb::Handle ElementToShow(std::int16_t* kind) override;
  void Draw(const fw::VRect& area) override;

  TXRefTextListView* list = nullptr;
  fw::TStaticText* scale = nullptr;
};

// Takes the source into the list; false (after the alert) when it has
// neither publications nor named views or is not a usable drawing.
bool FillXRefSourceList(TXRefTextListView& list, const std::filesystem::path& file);
void SetXRefSourceKind(TXRefTextListView& list, std::uint32_t kind);
// The chosen entries' 198-byte blocks; the count taken.
std::int32_t CollectChosenViewBlocks(TXRefTextListView& list, std::vector<std::uint8_t>& blocks,
                                     std::uint32_t& kind);

// Dialog 1042 over the source, filled, not shown (null when the source
// cannot serve). The caller frees it.
TAddXRefWindow* MakeAddXRefDialog(const std::filesystem::path& source, std::int16_t position);
// Runs the dialog and hands the choice to the subscription.
bool RunAddXRefDialog(TXRefSubscriTool& tool, const std::filesystem::path& source,
                      AddXRefChoice& choice);

void RegisterAddXRefViewCreators();
