#include "views/browser_window.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/attribute_space.h"
#include "attributes/attribute_stream.h"
#include "attributes/attribute_tables.h"
#include "attributes/colors_handler.h"
#include "attributes/document_binding.h"
#include "attributes/element_header.h"
#include "attributes/materials_handler.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/view_helpers.h"
#include "document/document_commands.h"
#include "document/drawing_keys.h"
#include "document/element_kind.h"
#include "document/main_document.h"
#include "document/symbol_entries.h"
#include "platform/events/events.h"
#include "platform/framework/adorner.h"
#include "platform/framework/application.h"
#include "platform/framework/control_text.h"
#include "platform/framework/dialog.h"
#include "platform/framework/scroller.h"
#include "platform/framework/tracker.h"
#include "platform/framework/window.h"
#include "platform/menus/menu_bar.h"
#include "platform/menus/menu_commands.h"
#include "platform/menus/menu_items.h"
#include "platform/quickdraw/drawing.h"
#include "platform/quickdraw/geometry.h"
#include "platform/quickdraw/ports.h"
#include "tools/in_dial_view.h"
#include "ui/dialogs/popup_controls.h"
#include "ui/look/look_routines.h"
#include "ui/look_colors.h"
#include "ui/menus/menu_object.h"
#include "views/active_view.h"
#include "views/attribute_menus.h"
#include "views/work_view.h"

ORB_FW_DEFINE_CLASS(TBrowserView, TView)
ORB_FW_DEFINE_CLASS(TUpdateBrowserViewComm, TCommand)
ORB_FW_DEFINE_CLASS(TBrowsertWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TToolBarWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TAttributesMenuControl, TpelMenuControl)
ORB_FW_DEFINE_CLASS(T3DFloatLibWindow, T3DFloatWindow)
ORB_FW_DEFINE_CLASS(TdummyControl, TControl)

namespace {

std::int16_t S16(long v) { return static_cast<std::int16_t>(v); }

// Runs the command of a chosen cell. A material cell's command (27999 plus
// its material) applies that material: the palette entry would read
// materials 1 to 4 as the attribute target commands that share their numbers.
void RunCellCommand(const TMenuCObj* menu, std::int32_t command) {
  if (dynamic_cast<const TMaterialMenu*>(menu) && command >= 28000)
    ApplyAttributeCommand(S16(command));
  else
    AttributeMenuCommand(S16(command));
}
TMainDocument* CurrentDrawing() { return dynamic_cast<TMainDocument*>(gFrontDocument); }

fw::IDType Id(const char (&s)[5]) { return fw::MakeID(s); }

// The press of a browser view: the release picks the cell.
class TBrowserTracker : public fw::TTracker {
 public:
  TBrowserView* browser = nullptr;
  fw::TTracker* FollowMouseStep(fw::TrackPhase phase, const fw::VPoint&, const fw::VPoint&,
                                const fw::VPoint& next, bool) override {
    if (phase == fw::TrackPhase::kTrackRelease && browser) browser->FollowMouse(2, next);
    return this;
  }
  void TrackFeedback(const fw::VPoint&, const fw::VPoint&, bool) override {}
};

// The table of a browser page in the current drawing.
TAttributesHandler* PageTable(std::int32_t page) {
  TMainDocument* d = CurrentDrawing();
  TAttributeTables* t = d ? DocumentAttributeTables(*d) : nullptr;
  if (!t) return nullptr;
  switch (page) {
    case 1:
    case 5:
      return &t->Colours();
    case 2:
      return &t->LineWeights();
    case 3:
      return &t->LineHeads();
    case 4:
      return &t->LineTypes();
    case 6:
      return &t->FillPatterns();
    case 7:
      return &t->Hatches();
    case 8:
      return &t->Materials();
    default:
      return nullptr;
  }
}

// A grid built from the page's template within the rectangle.
TMenuCObj* NewPageGrid(std::int16_t templateId, const tb::Rect& bounds) {
  MenuTemplate t;
  if (!ReadMenuTemplate(templateId, t)) return nullptr;
  fw::TObject* made =
      t.className.empty() ? new TMenuCObj : fw::NewObjectByClassName(t.className, "TMenuCObj");
  auto* grid = dynamic_cast<TMenuCObj*>(made);
  if (!grid) {
    if (made) made->Free();
    return nullptr;
  }
  tb::Rect first{bounds.top, bounds.left, S16(bounds.top + (t.height ? t.height : 16)),
                 S16(bounds.left + (t.width ? t.width : 16))};
  grid->Init(t.count, t.columns, t.firstItem, t.firstCommand, first);
  return grid;
}

bool IsWithin(const fw::TView* view, const fw::TView* ancestor) {
  for (const fw::TView* v = view; v; v = v->GetSuperView())
    if (v == ancestor) return true;
  return false;
}

void DimControl(fw::TControl* c, bool dim) {
  if (c && c->IsDimmed() != dim) c->DimState(dim, true);
}

void SetControlOn(fw::TControl* c, bool on) {
  if (c && (c->GetValue() != 0) != on) c->SetValue(on ? 1 : 0, true);
}

// Makes the value of an entry's cell command the current attribute without
// applying it to anything (the trash button's choice of the next entry).
void SetCurrentAttributeOnly(TMainDocument& d, std::int16_t n) {
  TDocumentCommandTarget* target = DocumentCommandTarget(d);
  TAttributeTables* tables = DocumentAttributeTables(d);
  if (!target || !tables) return;
  CurrentAttributes c = target->GetCurrentAttributes();
  auto colour = [&](int i) { return tables->Colours().Colour(static_cast<std::int16_t>(i)); };
  if (n >= 1 && n <= 3997) {
    c.penColour = colour(n);
  } else if (n >= 4001 && n <= 7996) {
    c.pen.lineWeight = S16(n - 4000);
  } else if (n >= 8000 && n <= 9000) {
    c.pen.startHead = c.pen.endHead = S16(n - 8000);
  } else if (n >= 12001 && n <= 16000) {
    c.pen.lineType = S16(n - 12000);
  } else if (n >= 16001 && n <= 20000) {
    c.fillColour = colour(n - 16000);
  } else if (n >= 20001 && n <= 24000) {
    c.fillValue = S16(n - 20001);
  } else if (n >= 24001 && n <= 27000) {
    c.fillValue = S16(n == 24001 ? 0 : n - 24001 + 255);
  } else if (n >= 28000) {
    c.material = S16(n - 27999);
  } else {
    return;
  }
  target->SetCurrentAttributes(c);
}

// A press in a browser window acts on the front drawing: the attribute
// commands find it through the target, which the window took when it was
// activated (a click on its title, say).
void ReturnTargetFrom(const fw::TView* view) {
  if (auto* window = dynamic_cast<T3DFloatWindow*>(view ? view->GetWindow() : nullptr))
    window->ReturnTargetToDocument();
}

// The layout re-applies its zoom, which redraws every window of the
// drawing.
void RedrawDrawing(TMainDocument* d) {
  if (d && d->layout) d->layout->LayOutSetZoomScale(d->layout->viewScale, true);
}

}  // namespace

// ---- Plain operations ------------------------------------------------------------------

std::int16_t BrowserPageTemplate(std::int32_t page) {
  static constexpr std::int16_t kTemplates[9] = {0, 128, 131, 146, 132, 130, 129, 147, 133};
  return page >= 1 && page <= 8 ? kTemplates[page] : 0;
}

bool IsBrowserPageActive(std::int32_t page) {
  TMainDocument* d = CurrentDrawing();
  if (!d) return false;
  const std::int16_t mode = d->displayState.documentMode;
  if (page == 1) return mode != 3;
  if (page >= 2 && page <= 7) return mode == 1;
  if (page == 8) return mode == 2;
  return false;
}

void EditIfUserEntry(TAttributesHandler* table, std::int16_t n) {
  if (!table || !table->IsUserEntry(n)) return;
  table->EditEntry(n);
  RedrawDrawing(CurrentDrawing());
}

void MarkControlFrame(fw::TControl* control, bool on) {
  if (!control) return;
  const fw::IDType id = fw::MakeID("GFAd");
  while (control->FindAdorner(id) && control->CountAdorners() > 0) {
    if (on) return;  // exactly one stays
    control->RemoveAdorner(id);
    control->ForceRedraw();
  }
  if (on) {
    control->AddAdorner(new TGrayFrameAdorner(), 95);
    control->ForceRedraw();
  }
}

// ---- TBrowserView ----------------------------------------------------------------------

TBrowserView::~TBrowserView() {
  UnregisterPaletteItem(this);
  if (menu_) menu_->Free();
  menu_ = nullptr;
}

void TBrowserView::LookUpSubviews() {
  fw::TWindow* w = GetWindow();
  fw::TView* root = w ? static_cast<fw::TView*>(w) : this;
  auto control = [&](const char(&id)[5]) {
    return dynamic_cast<fw::TControl*>(root->FindSubviewById(Id(id)));
  };
  tabs[0] = control("TpC1");
  tabs[1] = control("TpC2");
  tabs[2] = control("TpC3");
  tabs[3] = control("TpC4");
  weightColumn = root->FindSubviewById(Id("LWCl"));
  offsetButtons[0] = control("LiW1");
  offsetButtons[1] = control("LiW2");
  offsetButtons[2] = control("LiW3");
  headsColumn = root->FindSubviewById(Id("LCCl"));
  placementButtons[0] = control("LiC1");
  placementButtons[1] = control("LiC2");
  placementButtons[2] = control("LiC3");
  materialColumn = root->FindSubviewById(Id("SuMa"));
  mappingPopup = control("TeMo");
  directionBox = control("TeDi");
  scroller = root->FindSubviewById(Id("Scrl"));
  gridFrame = root->FindSubviewById(Id("Ctrl"));
  spacer = root->FindSubviewById(Id("vW03"));
  // The scroller and its bar keep the grid frame's height when a page's
  // column takes the frame's top band or gives it back.
  if (scroller && scroller->GetSuperView() == gridFrame)
    scroller->SetSizeDeterminer(fw::SizeDeterminer::kSizeFixed,
                                fw::SizeDeterminer::kSizeRelSuperView);
  if (auto* s = dynamic_cast<fw::TScroller*>(scroller))
    if (fw::TScrollBar* bar = s->GetScrollBar(fw::vSel); bar && bar->GetSuperView() == gridFrame)
      bar->SetSizeDeterminer(fw::SizeDeterminer::kSizeFixed, fw::SizeDeterminer::kSizeRelSuperView);
}

void TBrowserView::DoPostCreate() {
  fw::TView::DoPostCreate();
  LookUpSubviews();
}

void TBrowserView::OnOpened() {
  LookUpSubviews();
  RegisterPaletteItem(this);
  SetPage(Page());
  Refresh();
}

fw::VRect TBrowserView::ContentExtent() const {
  fw::VRect r = GetExtent();
  if (menu_) {
    const tb::Rect& b = menu_->Bounds();
    r.bottom = r.top + (b.bottom - b.top);
  }
  return r;
}

void TBrowserView::Draw(const fw::VRect&) { PaintContent(); }

void TBrowserView::PaintContent() {
  const fw::VRect e = GetExtent();
  const tb::Rect area{S16(e.top), S16(e.left), S16(e.bottom), S16(e.right)};
  // The view is opaque: the columns of the other pages wait behind it. The
  // cells paint their own part.
  if (!menu_ || !IsBrowserPageActive(Page())) {
    tb::EraseRect(&area);
    return;
  }
  const tb::Rect& b = menu_->Bounds();
  const std::int16_t gridBottom = S16(b.bottom - b.top), gridRight = S16(b.right - b.left);
  const tb::Rect below{gridBottom, area.left, area.bottom, area.right};
  const tb::Rect beside{area.top, gridRight, gridBottom, area.right};
  if (!tb::EmptyRect(&below)) tb::EraseRect(&below);
  if (!tb::EmptyRect(&beside)) tb::EraseRect(&beside);
  menu_->DrawCells(area, tb::Point{S16(-(b.top + 1) + 1), S16(-(b.left + 1) + 1)});
}

bool TBrowserView::DoMouseCommand(const fw::VPoint& where, const tb::EventRecord& event) {
  const bool near = std::abs(event.where.h - lastPressWhere_.h) <= 4 &&
                    std::abs(event.where.v - lastPressWhere_.v) <= 4;
  clickCount_ = near && event.when - lastPressTime_ <= tb::GetDblTime() ? S16(clickCount_ + 1)
                                                                        : std::int16_t{1};
  lastPressTime_ = event.when;
  lastPressWhere_ = event.where;
  if (clickCount_ == 2) {
    OnMouseDownInside(where, 2);
    return true;
  }
  auto* tracker = new TBrowserTracker();
  tracker->ITracker(this);
  tracker->browser = this;
  tracker->Configure(0, CurrentDrawing(), true, true, nullptr);
  tracker->SetTrackStart(where, event);
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(tracker);
  } else {
    tracker->Free();
  }
  return true;
}

void TBrowserView::OnMouseDownInside(const fw::VPoint&, std::int16_t clickCount) {
  if (clickCount != 2) return;
  if (menu_) EditIfUserEntry(table_, EntryOfCell(menu_->CurrentCell()));
  RebuildCells(false);
  ForceRedraw();
}

void TBrowserView::FollowMouse(std::int16_t phase, const fw::VPoint& current) {
  if (phase != 2 || !menu_) return;
  TMainDocument* d = CurrentDrawing();
  if (!d) return;
  const tb::Rect& b = menu_->Bounds();
  tb::Rect cellRect;
  const std::int16_t cell = menu_->FindCellAt(tb::Point{S16(current.v), S16(current.h)}, &cellRect);
  (void)b;
  if (cell == 0) return;
  menu_->SetCurrentCell(cell);
  ReturnTargetFrom(this);
  RunCellCommand(menu_, menu_->CommandForCell(cell));
  PostRefresh();
}

std::int16_t TBrowserView::EntryOfCell(std::int16_t cell) const {
  auto* cluster = dynamic_cast<TTearOffClusterObj*>(menu_);
  const std::int16_t skip = cluster ? S16(cluster->headerCellCount + cluster->valueOffset) : 0;
  return S16(cell - skip);
}

std::int16_t TBrowserView::CurrentEntry() const {
  if (!menu_) return 0;
  std::int16_t marked = 0;
  const std::int16_t count = menu_->CellCount();
  for (std::int16_t i = 1; i <= count; ++i)
    if (menu_->CellMark(i) == kCellMarked) marked = i;
  return EntryOfCell(marked ? marked : menu_->CurrentCell());
}

void TBrowserView::SetPage(std::int32_t p) {
  table_ = nullptr;
  TMainDocument* d = CurrentDrawing();
  if (!d) return;
  const double s = gScreenScale > 0 ? gScreenScale : 1.0;
  auto px = [&](double v) { return static_cast<fw::VCoordinate>(std::lround(v * s)); };
  const bool newPage = p != builtPage_;
  // A page with a column (weights, heads, materials) shows it in a band at
  // the top of the grid frame, which gives that band up while the page is
  // shown and takes it back for the other pages: the frame keeps its size
  // however often the pages change.
  const fw::VCoordinate band = px(39);
  if (newPage) {
    if (gridFrame && gridFrameShrunk_) {
      const fw::VRect f = gridFrame->GetFrame();
      gridFrame->SetFrame(fw::VRect{f.top - band, f.left, f.bottom, f.right}, true);
      gridFrameShrunk_ = false;
    }
    if (spacer) {
      const fw::VRect f = spacer->GetFrame();
      spacer->Resize({f.bottom - f.top, px(12)}, true);
    }
    for (fw::TView* column : {weightColumn, headsColumn, materialColumn}) {
      if (!column) continue;
      const fw::VRect f = column->GetFrame();
      if (f.top > 0) column->SetLocation({f.top - px(256), f.left}, true);
    }
  }
  table_ = PageTable(p);
  const std::int16_t templateId = BrowserPageTemplate(p);
  if (newPage && (p == 2 || p == 3 || p == 8)) {
    if (gridFrame && !gridFrameShrunk_) {
      const fw::VRect f = gridFrame->GetFrame();
      if (f.bottom - f.top > px(100)) {
        gridFrame->SetFrame(fw::VRect{f.top + band, f.left, f.bottom, f.right}, true);
        gridFrameShrunk_ = true;
      }
    }
    if (spacer) {
      const fw::VRect f = spacer->GetFrame();
      spacer->Resize({f.bottom - f.top, px(12)}, true);
    }
    fw::TView* column = p == 2 ? weightColumn : p == 3 ? headsColumn : materialColumn;
    if (column) {
      const fw::VRect f = column->GetFrame();
      if (f.top < 5000) column->SetLocation({f.top + px(256), f.left}, true);
    }
  }
  const bool active = IsBrowserPageActive(p);
  const std::uint64_t serial = active ? d->GetSerial() : 0;
  if (!newPage && (serial == shownSerial)) return;
  shownSerial = serial;
  if (templateId) {
    const fw::VRect e = GetExtent();
    TMenuCObj* grid = NewPageGrid(templateId, tb::Rect{0, 0, S16(e.bottom), S16(e.right)});
    if (grid && grid->CellCount() >= 1) {
      if (menu_) menu_->Free();
      menu_ = grid;
      menu_->pageNumber = static_cast<std::int16_t>(p);
      ++gridBuilds;
    } else if (grid) {
      grid->Free();
    }
  }
  if (auto* cluster = dynamic_cast<TTearOffClusterObj*>(menu_)) {
    cluster->noWrap = true;
    cluster->tearOffAllowed = true;
  }
  if (menu_) menu_->LayoutCells();
  ApplySizeRules();
  if (IsShownOnScreen()) ForceRedraw();
  builtPage_ = p;
}

bool TBrowserView::RebuildCells(bool force) {
  if (!menu_) return false;
  const std::int16_t bottom = menu_->Bounds().bottom;
  menu_->LayoutCells();
  if (!force && menu_->Bounds().bottom == bottom) return false;
  ApplySizeRules();
  return true;
}

void TBrowserView::ApplySizeRules() {
  // The view is as tall as the grid (at least as tall as its scroller), so
  // that the scroller reaches the grid's last row.
  const fw::VRect content = ContentExtent();
  fw::VCoordinate height = content.bottom - content.top;
  auto* s = dynamic_cast<fw::TScroller*>(scroller);
  if (s && GetSuperView() == s) height = std::max<fw::VCoordinate>(height, s->GetSize().v);
  if (height != GetSize().v) Resize(fw::VPoint{height, GetSize().h}, IsShownOnScreen());
  if (s && GetSuperView() == s) s->ChangeScrollLimits(GetSize(), IsShownOnScreen());
}

void TBrowserView::PostRefresh() {
  TMainDocument* d = CurrentDrawing();
  if (!d) return;
  auto* command = new TUpdateBrowserViewComm();
  command->view = this;
  command->Configure(0, d, false, false, nullptr);
  if (fw::TApplication* app = fw::GetApplication()) {
    app->PostCommand(command);
  } else {
    command->PerformAction();
    command->Free();
  }
}

TBrowserView::RefreshKey TBrowserView::CurrentKey() const {
  RefreshKey key;
  key.page = Page();
  TMainDocument* d = CurrentDrawing();
  if (!d) return key;
  key.serial = d->GetSerial();
  key.mode = d->displayState.documentMode;
  if (TAttributesHandler* t = PageTable(key.page)) key.entries = t->CountEntries();
  key.selected = d->selectedElement.id;
  // The marks follow the selected element's own values too.
  const MenuMarkValues marks = CurrentMenuMarkValues();
  if (marks.fromElement) {
    const ElementAttributes a = ReadElementAttributes(d->selectedElement);
    static_assert(sizeof(ElementAttributes) <= 40);
    std::memcpy(key.attributes + 54, &a, sizeof a);
  }
  if (TToolHandler* h = d->toolHandler) {
    // The current pen, fill, mapping and direction, and the three colours.
    const ToolSettingsBlock& s = *h;
    std::memcpy(key.attributes, &s, 22);
    std::memcpy(key.attributes + 22, &s.penColour, sizeof s.penColour);
    std::memcpy(key.attributes + 28, &s.fillColour, sizeof s.fillColour);
    std::memcpy(key.attributes + 34, &s.textColour, sizeof s.textColour);
    key.attributes[48] = static_cast<std::uint8_t>(h->headMode);
    key.attributes[49] = h->numericEntryOpen;
  }
  if (TDocumentAttributeTables* set = DocumentAttributeSet(*d)) {
    std::memcpy(key.attributes + 50, &set->currentMaterial, sizeof(set->currentMaterial));
    key.attributes[52] = set->materialMode;
  }
  return key;
}

void TBrowserView::UpdatePaletteItem(std::int16_t) {
  keyValid_ = false;
  Refresh();
}

void TBrowserView::Refresh() {
  // Nothing that the page shows has changed: nothing to do.
  const RefreshKey key = CurrentKey();
  if (keyValid_ && key == lastKey_ && (menu_ || !CurrentDrawing())) return;
  lastKey_ = key;
  keyValid_ = true;
  ++refreshes;
  const std::int32_t p = Page();
  const bool active = IsBrowserPageActive(p);
  TMainDocument* d = active ? CurrentDrawing() : nullptr;
  const std::uint64_t effective = d ? d->GetSerial() : 0;
  if (effective != shownSerial) ForceRedraw();
  if (menu_ || CurrentDrawing()) SetPage(p);

  // The name of the current entry.
  fw::TWindow* w = GetWindow();
  fw::TView* root = w ? static_cast<fw::TView*>(w) : this;
  const std::int16_t entry = CurrentEntry();
  if (auto* name = dynamic_cast<fw::TStaticText*>(root->FindSubviewById(Id("Name")))) {
    std::string text;
    if (active && table_ && entry >= 1) {
      tb::Str255 s;
      table_->GetEntryName(entry, s);
      text = std::string(s.View());
    }
    if (name->GetText() != text) name->SetText(text, true);
  }

  // The strip's pop-up and the trash button.
  const bool user = active && table_ && table_->IsUserEntry(entry);
  if (auto* popup = dynamic_cast<TESPopUpMDEFMCntrl*>(root->FindSubviewById(Id("BrPo")))) {
    const std::int16_t menuId = p == 8 ? 102 : p > 4 ? 101 : 100;
    if (popup->MenuId() != menuId) popup->SetSignedMenuId(menuId);
    // An action pop-up: no item stands chosen before the user picks one.
    popup->SetCurrentItem(0, false);
    if (tb::MenuHandle m = popup->MenuHandle()) {
      // The menus hold the four actions only; an item past them (none in
      // our menus) would run nothing and stays disabled.
      const bool enable[5] = {false, active, active && user, active, active && p == 8};
      for (std::int16_t i = 1; i <= tb::CountMenuItems(m); ++i) {
        const bool on = i <= 4 && enable[i];
        if (on)
          tb::EnableItem(m, i);
        else
          tb::DisableItem(m, i);
      }
    }
  }
  if (auto* trash = dynamic_cast<fw::TControl*>(root->FindSubviewById(Id("Trsh"))))
    DimControl(trash, !user);

  for (fw::TControl* c : offsetButtons) DimControl(c, !active);
  for (fw::TControl* c : placementButtons) DimControl(c, !active);
  if (active && d && d->toolHandler) {
    TToolHandler& h = *d->toolHandler;
    if (p == 2) {
      const MenuMarkValues v = CurrentMenuMarkValues();
      const std::int16_t offset = v.fromElement ? v.pen.lineAlignment : std::int16_t{-10};
      for (int i = 0; i < 3; ++i) {
        MarkControlFrame(offsetButtons[i], offset == i - 1);
        SetControlOn(offsetButtons[i], h.currentPen.lineAlignment == i - 1);
      }
    } else if (p == 3) {
      const MenuMarkValues v = CurrentMenuMarkValues();
      const bool s = v.fromElement && v.pen.startHead != 0, e = v.fromElement && v.pen.endHead != 0;
      MarkControlFrame(placementButtons[0], s && !e);
      MarkControlFrame(placementButtons[1], e && !s);
      MarkControlFrame(placementButtons[2], s && e);
      for (int i = 0; i < 3; ++i) SetControlOn(placementButtons[i], h.headMode == i + 1);
    } else if (p == 8) {
      static constexpr std::int16_t kItems[5] = {0, 4, 2, 1, 3};
      const std::int32_t mode = h.mappingKind;
      if (mappingPopup && mode >= 1 && mode <= 4 && mappingPopup->GetValue() != kItems[mode])
        mappingPopup->SetValue(kItems[mode], true);
      SetControlOn(directionBox, h.texturePlacing != 0);
    }
  }

  // The tabs.
  shownSerial = effective;
  TMainDocument* current = CurrentDrawing();
  const bool display = !current || current->displayState.documentMode == 3;
  const bool building = current && current->displayState.documentMode == 2;
  for (int i = 0; i < 4; ++i) {
    bool dim;
    if (display)
      dim = true;
    else if (p <= 4)
      dim = i > 0 && building;
    else
      dim = i < 3 ? building : !building;
    DimControl(tabs[i], dim);
  }
  // The four tabs serve the pen pages 1 to 4 or the fill pages 5 to 8:
  // their titles name the pages of the pair shown, the page's own is on.
  static const char* const kPenTabs[4] = {"Pen", "Weight", "Heads", "Type"};
  static const char* const kFillTabs[4] = {"Fill", "Pattern", "Hatch", "Material"};
  for (int i = 0; i < 4; ++i) {
    auto* tab = dynamic_cast<fw::TCheckBox*>(tabs[i]);
    if (!tab) continue;
    const std::string title = (p >= 5 ? kFillTabs : kPenTabs)[i];
    if (tab->GetTitle() != title) tab->SetTitle(title, true);
    SetControlOn(tab, (p - 1) % 4 == i);
  }
}

void TBrowserView::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                  const tb::EventRecord* event) {
  auto* view = dynamic_cast<fw::TView*>(source);
  if (view && view != this && IsWithin(view, this)) {
    HandleBrowserControlEvent(this, eventNumber, source);
    return;
  }
  fw::TView::RespondToEvent(eventNumber, source, event);
}

void TBrowserView::RunMenuCommand(fw::CommandNumber command) {
  TMainDocument* d = CurrentDrawing();
  if (command >= 7300 && command <= 7302) {
    if (d) d->RunMenuCommand(command);
    PostRefresh();
  } else if (command >= 1932 && command <= 1934) {
    if (d) d->RunMenuCommand(command);
    ForceRedraw();
  } else if (command == 777) {
    ForceRedraw();
  } else {
    fw::TView::RunMenuCommand(command);
  }
}

void TUpdateBrowserViewComm::PerformAction() {
  if (view) view->Refresh();
}

// ---- The strip's controls ----------------------------------------------------------------

void HandleBrowserControlEvent(TBrowserView* view, fw::EventNumber eventNumber,
                               fw::TEventHandler* source) {
  TMainDocument* d = CurrentDrawing();
  auto* control = dynamic_cast<fw::TControl*>(source);
  if (!view || !d || !control || (eventNumber >= 24 && eventNumber <= 27)) return;
  ReturnTargetFrom(view);
  const fw::IDType id = control->GetIdentifier();
  bool redraw = false;
  TAttributesHandler* table = view->Table();
  if (id == Id("TeMo")) {
    AttributeMenuCommand(static_cast<std::int16_t>(27995 + control->GetValue()));
  } else if (id == Id("BrPo")) {
    // The action pop-up holds the chosen item as its current item, not as a
    // control value. It goes back to none once read, so that the second
    // event of the same click, or a click that chooses nothing, runs no
    // item again.
    auto* actions = dynamic_cast<TESPopUpMenuControl*>(control);
    const std::int32_t item = actions ? actions->CurrentCell() : control->GetValue();
    if (actions) actions->SetCurrentItem(0, false);
    if (item == 1 && table) {
      table->NewEntry();
      RedrawDrawing(d);
      redraw = true;
    } else if (item == 2) {
      EditIfUserEntry(table, view->CurrentEntry());
      redraw = true;
    } else if (item == 3 && table && d->currentSpace) {
      auto* colours = dynamic_cast<TColorsHandler*>(table);
      const std::int32_t saved = colours ? colours->ColourSelector() : 0;
      if (colours && (view->Page() == 1 || view->Page() == 5))
        colours->SetColourSelector(view->Page() == 1 ? 2 : 6);
      TDocumentAttributeSpace space(*d->currentSpace);
      table->SelectElementsUsing(view->CurrentEntry(), space);
      if (colours) colours->SetColourSelector(saved);
    } else if (item == 4) {
      if (auto* materials = dynamic_cast<TMaterialsHandler*>(table)) {
        const AttributeDocument doc{};
        materials->MaterialsAddFromLibrary(&doc);
      }
      redraw = true;
    }
  } else if (id == Id("Trsh")) {
    if (table && d->currentSpace) {
      const std::int16_t entry = view->CurrentEntry();
      const std::int16_t before = table->CountEntries();
      TDocumentAttributeSpace space(*d->currentSpace);
      table->DeleteEntry(entry, space);
      const std::int16_t after = table->CountEntries();
      if (after != before && view->Grid()) {
        // The entry at the same number (or the new last one) becomes the
        // current attribute only: nothing selected takes it.
        const std::int16_t next = std::min(entry, after);
        auto* cluster = dynamic_cast<TTearOffClusterObj*>(view->Grid());
        const std::int16_t skip =
            cluster ? S16(cluster->headerCellCount + cluster->valueOffset) : 0;
        const std::int32_t command = view->Grid()->FirstCommand() + next + skip - 1;
        SetCurrentAttributeOnly(*d, static_cast<std::int16_t>(command));
        view->PostRefresh();
      }
      redraw = true;
    }
  } else if (id == Id("TeDi")) {
    // With Direction on, a texture is placed by its own origin and
    // direction: a material chosen for a selection then hands the drawing
    // to the texture-direction tool, whose two clicks set them.
    const std::uint8_t on = control->GetValue() != 0 ? 1 : 0;
    if (d->toolHandler) d->toolHandler->texturePlacing = on;
    if (TDocumentAttributeTables* set = DocumentAttributeSet(*d)) set->materialMode = on;
  } else if (id == Id("LiW1") || id == Id("LiW2") || id == Id("LiW3")) {
    AttributeMenuCommand(static_cast<std::int16_t>(3998 + ((id & 0xFF) - '1')));
    redraw = true;
  } else if (id == Id("LiC1") || id == Id("LiC2") || id == Id("LiC3")) {
    AttributeMenuCommand(static_cast<std::int16_t>(7997 + ((id & 0xFF) - '1')));
    redraw = true;
  } else if ((id >> 8) == (Id("Bt01") >> 8)) {
    // A kind button of a tear-off attribute window: that kind is shown.
    const auto kind = static_cast<std::int16_t>((id & 0xFF) - '0');
    fw::TWindow* window = view->GetWindow();
    if (window && kind >= 1 && kind <= 8) {
      SetTearOffWindowKind(*window, kind, true);
      view->Refresh();
    }
  } else if ((id >> 8) == (Id("TpC1") >> 8)) {
    const int tab = static_cast<int>((id & 0xFF) - '0');
    for (int i = 0; i < 4; ++i) SetControlOn(view->tabs[i], i + 1 == tab);
    const std::int32_t page = tab + (view->Page() >= 5 ? 4 : 0);
    if (tab >= 1 && tab <= 4 && page != view->Page()) {
      view->SetUserValue(page);
      view->Refresh();
    } else {
      redraw = true;
    }
  }
  if (d->layout) d->layout->LayOutUpdateCoordinateDisplay();
  if (redraw) {
    view->RebuildCells(true);
    view->ForceRedraw();
  }
}

// ---- Windows -----------------------------------------------------------------------------

void TBrowsertWindow::RespondToEvent(fw::EventNumber eventNumber, fw::TEventHandler* source,
                                     const tb::EventRecord* event) {
  T3DFloatWindow::RespondToEvent(eventNumber, source, event);
  if (eventNumber >= 24 && eventNumber <= 27) return;
  auto* browser = dynamic_cast<TBrowserView*>(FindSubviewById(fw::MakeID("BrVi")));
  auto* view = dynamic_cast<fw::TView*>(source);
  // Controls inside the browser view were handled there.
  if (browser && view && !IsWithin(view, browser) && dynamic_cast<fw::TControl*>(source))
    HandleBrowserControlEvent(browser, eventNumber, source);
}

namespace {
TBrowsertWindow* gAttributeBrowser = nullptr;
}  // namespace

void TBrowsertWindow::Close() {
  if (gAttributeBrowser == this) gAttributeBrowser = nullptr;
  T3DFloatWindow::Close();
}

TBrowsertWindow* GetAttributeBrowser() { return gAttributeBrowser; }

TBrowsertWindow* ShowAttributeBrowser(std::int32_t page) {
  if (gAttributeBrowser) {
    gAttributeBrowser->Select();
    auto* view = dynamic_cast<TBrowserView*>(gAttributeBrowser->FindSubviewById(Id("BrVi")));
    if (view && page >= 1 && page <= 8 && page != view->Page()) {
      view->SetUserValue(page);
      view->Refresh();
    }
    return gAttributeBrowser;
  }
  fw::TWindow* window = fw::NewWindowFromTemplate(kBrowserWindowTemplate);
  auto* browser = dynamic_cast<TBrowsertWindow*>(window);
  auto* view =
      browser ? dynamic_cast<TBrowserView*>(browser->FindSubviewById(Id("BrVi"))) : nullptr;
  if (!view) {
    if (window) window->Free();
    return nullptr;
  }
  if (page >= 1 && page <= 8) view->SetUserValue(page);
  gAttributeBrowser = browser;
  browser->Open();
  return browser;
}

void TBrowsertWindow::Open() {
  T3DFloatWindow::Open();
  // The view builds the grid of the page it was made with (or given).
  if (auto* view = dynamic_cast<TBrowserView*>(FindSubviewById(Id("BrVi")))) view->OnOpened();
}

void TBrowsertWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  ReturnTargetToDocument();
}

namespace {

// Where the front drawing takes its keys and menu commands: its window's
// target view, else the document itself.
fw::TEventHandler* DrawingHandler(TMainDocument& d) {
  fw::TWindow* window = d.currentDrawingWindow;
  if (fw::TView* view = window ? window->GetTargetView() : nullptr) return view;
  return &d;
}

}  // namespace

bool TToolBarWindow::FieldHasKeys() const {
  fw::TApplication* app = fw::GetApplication();
  fw::TEventHandler* target = app ? app->GetTarget() : nullptr;
  const fw::TView* field = dynamic_cast<fw::TEditText*>(target);
  if (auto* floating = dynamic_cast<fw::TDialogTEView*>(target)) field = floating->GetOwner();
  return field && field->GetWindow() == this;
}

void TToolBarWindow::PrepareMenus() {
  T3DFloatWindow::PrepareMenus();
  TMainDocument* d = CurrentDrawing();
  fw::TApplication* app = fw::GetApplication();
  if (!d || !app) return;
  // An edit field of the bar that the user clicked into (those of the
  // numeric entry panel) keeps the keys until the drawing takes them. The
  // drawing's menus stay live meanwhile: its own chain is prepared too, and
  // the field's edit items, prepared after this, are the field's.
  if (FieldHasKeys()) {
    if (fw::TEventHandler* drawing = DrawingHandler(*d); drawing && drawing != this)
      drawing->HandleSetupMenus();
    return;
  }
  // While one of the drawing view's two text editors is active, the typing
  // goes on there: the first of them that is shown takes the target.
  auto* work = d->layout ? dynamic_cast<TWorkView*>(d->layout->view) : nullptr;
  if (work && work->Document() == d) {
    bool editing = false;
    for (fw::TView* editor : {work->oneLineEditor, work->blockEditor})
      editing = editing || (editor && editor->IsShown() && editor->IsActive());
    if (editing) {
      for (fw::TView* editor : {work->oneLineEditor, work->blockEditor}) {
        if (editor && editor->IsShown()) {
          app->SetTarget(editor);
          return;
        }
      }
    }
  }
  if (d->toolHandler && d->toolHandler->numericEntryOpen) return;
  GiveKeysToDrawing(*d);
}

void TToolBarWindow::RunMenuCommand(fw::CommandNumber command) {
  if (command == kNumericEntryPanelCommand) {
    TMainDocument* d = CurrentDrawing();
    ToggleInDialView(d ? d->toolHandler : nullptr);
    return;
  }
  // A menu command that a field of the bar left alone is the drawing's (a
  // tool, Undo, a Modify item): the drawing takes the keys back and runs it,
  // as with a command key.
  TMainDocument* d = CurrentDrawing();
  if (d && FieldHasKeys()) {
    GiveKeysToDrawing(*d);
    if (fw::TEventHandler* drawing = DrawingHandler(*d); drawing && drawing != this) {
      drawing->HandleMenuCommand(command);
      return;
    }
  }
  T3DFloatWindow::RunMenuCommand(command);
}

namespace {

// Whether the command key is Select All's shortcut (as its menu item shows
// it, "Ctrl+A"): the one command a field of the bar answers itself.
bool IsSelectAllKey(const tb::EventRecord& event) {
  std::int16_t menuId = 0, item = 0;
  if (!tb::CommandToMenuItem(fw::cSelectAll, &menuId, &item)) return false;
  tb::Str255 text;
  tb::GetMenuItemText(tb::GetMenuHandle(menuId), item, &text);
  const std::string shown = text.Str();
  const std::size_t tab = shown.find('\t');
  if (tab == std::string::npos) return false;
  const auto ch = static_cast<char>(event.message & tb::charCodeMask);
  const bool plain = !(event.modifiers & (tb::shiftKey | tb::optionKey));
  return plain &&
         shown.substr(tab + 1) ==
             std::string("Ctrl+") + static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
}

}  // namespace

void TToolBarWindow::RespondToCommandKey(const tb::EventRecord& event) {
  fw::TApplication* app = fw::GetApplication();
  TMainDocument* d = CurrentDrawing();
  fw::TEventHandler* target = app ? app->GetTarget() : nullptr;
  fw::TView* field = dynamic_cast<fw::TEditText*>(target);
  if (auto* floating = dynamic_cast<fw::TDialogTEView*>(target)) field = floating->GetOwner();
  if (d && field && field->GetWindow() == this && !IsSelectAllKey(event)) {
    // The drawing takes the keys, and its menus are the ones the key is
    // looked up in further down the chain.
    GiveKeysToDrawing(*d);
    app->SetupTheMenus();
  }
  T3DFloatWindow::RespondToCommandKey(event);
}

void TToolBarWindow::RespondToKeyDown(const tb::EventRecord& event) {
  TMainDocument* d = CurrentDrawing();
  if ((event.message & tb::charCodeMask) == 27 && d &&
      !(d->toolHandler && d->toolHandler->numericEntryOpen)) {
    GiveKeysToDrawing(*d);
    return;
  }
  T3DFloatWindow::RespondToKeyDown(event);
}

void TAttributesMenuControl::DoPostCreate() {
  TpelMenuControl::DoPostCreate();
  inToolBar = IsToolBarWindow(GetWindow());
  // In the tool bar the control shows the cell of the current value,
  // whatever its grid's template says for the grid on its own.
  if (inToolBar) showCurrentCell = true;
}

bool TAttributesMenuControl::ShowMarkedCell(bool redraw) {
  TMenuCObj* menu = MenuObject();
  if (!menu) return false;
  menu->UpdateCellStates();
  std::int16_t marked = 0;
  for (std::int16_t i = 1; i <= menu->CellCount(); ++i)
    if (menu->CellMark(i) == kCellMarked) marked = i;
  if (marked == 0 || marked == menu->CurrentCell()) return false;
  SetCurrentItem(marked, redraw);
  return true;
}

bool TAttributesMenuControl::DoSetCursor(const fw::VPoint& where) {
  const bool handled = TpelMenuControl::DoSetCursor(where);
  tb::Str255 hint;
  const std::int16_t number = S16(-GetUserValue());
  if (LookUpHintText(number, hint)) {
    const MenuObjectServices& s = GetMenuObjectServices();
    if (s.showStatus) s.showStatus(std::string(hint.View()));
    DrawHelpBalloonForView(this, number, hint, tb::Rect{});
  }
  return handled;
}

void TAttributesMenuControl::OnMouseDownInside(const fw::VPoint& where,
                                               const tb::EventRecord& event,
                                               std::int16_t clickCount) {
  // In the tool bar the menus have no button action of their own (a quick
  // click would only apply the shown value again, unseen): any click pops
  // the menu up.
  if (clickCount == 1 && !inToolBar) {
    TpelMenuControl::OnMouseDownInside(where, event, 1);
  } else if (!IsDimmed()) {
    RunMenu();
  }
}

void TAttributesMenuControl::RunCommand(std::int32_t command) {
  if (command == 0 || !runsCommands) return;
  fw::TWindow* w = GetWindow();
  TMainDocument* d = w && dynamic_cast<fw::TFloatWindow*>(w)
                         ? CurrentDrawing()
                         : dynamic_cast<TMainDocument*>(w ? w->GetDocument() : nullptr);
  if (!d) return;
  if (d == CurrentDrawing()) {
    RunCellCommand(MenuObject(), command);
  } else {
    d->RunMenuCommand(static_cast<std::int16_t>(command));
  }
}

fw::TWindow*& LibraryWindowReference() {
  static fw::TWindow* window = nullptr;
  return window;
}

void T3DFloatLibWindow::Close() {
  if (LibraryWindowReference() == this) LibraryWindowReference() = nullptr;
  T3DFloatWindow::Close();
}
