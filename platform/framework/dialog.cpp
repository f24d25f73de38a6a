#include "platform/framework/dialog.h"

#include "platform/events/events.h"
#include "platform/framework/control.h"
#include "platform/framework/control_look.h"
#include "platform/framework/control_text.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"
#include "platform/host/keys.h"
#include "platform/quickdraw/sound.h"
#include "platform/windows/theme.h"
#include "platform/windows/window_manager.h"

namespace fw {

ORB_FW_DEFINE_CLASS(TDialogBehavior, TBehavior)
ORB_FW_DEFINE_CLASS(TViewTabber, TBehavior)
ORB_FW_DEFINE_CLASS(TDialogView, TView)

namespace {

TWindow* WindowOfOwner(TEventHandler* owner) {
  if (auto* view = dynamic_cast<TView*>(owner)) return view->GetWindow();
  return nullptr;
}

bool IsCancelKey(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  const auto key = static_cast<std::uint16_t>((event.message & tb::keyCodeMask) >> 8);
  if (key == host::kVK_Escape || ch == host::kEscapeChar) return true;
  return (event.modifiers & tb::cmdKey) && ch == '.';
}

}  // namespace

void CollectEditTexts(TView* root, std::vector<TEditText*>* out) {
  if (auto* field = dynamic_cast<TEditText*>(root)) out->push_back(field);
  for (TView* sub : root->GetSubViews()) CollectEditTexts(sub, out);
}

TDialogBehavior* FindDialogBehavior(TWindow* window) {
  if (!window) return nullptr;
  for (TBehavior* b = window->GetFirstBehavior(); b; b = b->GetNextBehavior()) {
    if (auto* dialog = dynamic_cast<TDialogBehavior*>(b)) return dialog;
  }
  return nullptr;
}

// ---- TDialogBehavior -----------------------------------------------------------------------

TView* TDialogBehavior::OwnerView() const { return dynamic_cast<TView*>(GetOwner()); }

void TDialogBehavior::SetDefaultItem(IDType item) {
  TView* owner = OwnerView();
  if (owner && defaultItem_ != kNoIdentifier) {
    if (auto* b = dynamic_cast<TButton*>(owner->FindSubviewById(defaultItem_)))
      b->SetDefault(false, true);
  }
  defaultItem_ = item;
  if (owner && item != kNoIdentifier) {
    if (auto* b = dynamic_cast<TButton*>(owner->FindSubviewById(item))) b->SetDefault(true, true);
  }
}

void TDialogBehavior::ResetDismissal() {
  dismissed_ = false;
  dismisser_ = kNoIdentifier;
  refocus_ = nullptr;
}

bool TDialogBehavior::DismissDialog(IDType item, bool validate) {
  if (validate) {
    if (TWindow* window = WindowOfOwner(GetOwner())) {
      std::vector<TEditText*> fields;
      CollectEditTexts(window, &fields);
      for (TEditText* field : fields) {
        if (!field->IsShown() || field->IsDimmed()) continue;
        if (const std::int16_t code = field->Validate(); code != kValidValue) {
          ShowValidationAlert(*field, code);
          field->SelectAll();
          refocus_ = field;
          return false;
        }
      }
    }
  }
  dismisser_ = item;
  dismissed_ = true;
  return true;
}

void TDialogBehavior::PressItem(IDType item) {
  TView* owner = OwnerView();
  auto* control = owner ? dynamic_cast<TControl*>(owner->FindSubviewById(item)) : nullptr;
  if (!control || control->IsDimmed() || !control->IsViewEnabled()) return;
  control->SetHilite(true, true);
  control->SetHilite(false, true);
  control->MouseReleased(VPoint{}, tb::EventRecord{});
}

void TDialogBehavior::RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                                     const tb::EventRecord* event) {
  auto* button = dynamic_cast<TButton*>(source);
  const EventNumber buttonEvent =
      button ? (button->GetEventNumber() ? button->GetEventNumber() : mButtonHit) : 0;
  if (button && eventNumber == buttonEvent) {
    const IDType id = button->GetIdentifier();
    if (button->IsDismisser() || id == defaultItem_ || id == cancelItem_) {
      DismissDialog(id, id != cancelItem_);
      return;
    }
  }
  TBehavior::RespondToEvent(eventNumber, source, event);
}

void TDialogBehavior::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  if ((ch == host::kReturnChar || ch == host::kEnterChar) && defaultItem_ != kNoIdentifier) {
    PressItem(defaultItem_);
    return;
  }
  if (IsCancelKey(event) && cancelItem_ != kNoIdentifier) {
    PressItem(cancelItem_);
    return;
  }
  TBehavior::RespondToKeyDown(event);
}

// ---- TViewTabber -----------------------------------------------------------------------------

void TViewTabber::RespondToKeyDown(const tb::EventRecord& event) {
  const auto ch = static_cast<std::uint8_t>(event.message & tb::charCodeMask);
  TWindow* window = WindowOfOwner(GetOwner());
  if (ch != host::kTabChar || !window) {
    TBehavior::RespondToKeyDown(event);
    return;
  }
  std::vector<TEditText*> all, fields;
  CollectEditTexts(window, &all);
  for (TEditText* f : all) {
    if (f->IsShownOnScreen() && !f->IsDimmed() && f->IsViewEnabled()) fields.push_back(f);
  }
  if (fields.empty()) return;
  const bool backward = (event.modifiers & tb::shiftKey) != 0;
  const auto n = static_cast<std::ptrdiff_t>(fields.size());
  TView* target = window->GetTargetView();
  if (auto* floating = dynamic_cast<TDialogTEView*>(target)) target = floating->GetOwner();
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    if (fields[static_cast<std::size_t>(i)] == target) at = i;
  }
  std::ptrdiff_t next = at < 0 ? (backward ? n - 1 : 0) : (at + (backward ? n - 1 : 1)) % n;
  fields[static_cast<std::size_t>(next)]->SelectAll();
}

// ---- TDialogView ---------------------------------------------------------------------------

void TDialogView::ReadFields(TemplateReader& reader) {
  defaultItem_ = reader.U32();
  cancelItem_ = reader.U32();
}

void TDialogView::DoPostCreate() {
  TWindow* window = GetWindow();
  if (!window) return;
  window->SetBackground(tb::theme::ToRGB(tb::theme::kFace));
  TDialogBehavior* behavior = FindDialogBehavior(window);
  if (!behavior) {
    behavior = new TDialogBehavior();
    window->AddBehavior(behavior);
  }
  if (!window->GetBehaviorWithIdentifier(kViewTabberId)) window->AddBehavior(new TViewTabber());
  behavior->SetDefaultItem(defaultItem_);
  behavior->SetCancelItem(cancelItem_);
  std::vector<TEditText*> fields;
  CollectEditTexts(this, &fields);
  if (!fields.empty() && !window->GetTargetView()) fields.front()->StartEditing();
}

void TDialogView::Draw(const VRect& area) {
  const tb::Rect r = ViewToQDRect(area);
  look::DrawPerDevice(r, [&](std::int16_t depth) {
    look::Fill(r, depth >= look::kColourLookDepth ? tb::theme::kFace : tb::theme::kWindow);
  });
}

// ---- The modal loop ------------------------------------------------------------------------

namespace {

// Whether more input can ever come: a test's headless host has nothing but its
// queue.
bool InputExhausted() {
  if (!host::HasCurrent()) return true;
  host::Host& h = host::Current();
  return !h.InputCanCome() && !h.HasInput() && tb::QueuedEventCount() == 0;
}

// An activate event that would make another window active, or deactivate
// the posed dialog.
bool OtherWindowTakesActivation(const tb::EventRecord& ev, TWindow* dialog) {
  const bool activates = (ev.modifiers & tb::activeFlag) != 0;
  return WindowOfEvent(ev) == dialog ? !activates : activates;
}

}  // namespace

IDType PoseModally(TWindow* window) {
  TDialogBehavior* behavior = FindDialogBehavior(window);
  if (!behavior) tb::Failure(tb::kUnknownClassErr, 0, "TDialogBehavior");
  behavior->ResetDismissal();
  window->Open();
  tb::WindowPtr native = window->GetWMgrWindow();
  tb::SetWindowLayer(native, tb::WindowLayer::kModal);
  window->Select();
  const bool floatingWas = tb::SetFloatingLayerEnabled(false);
  struct Restore {
    TWindow* window;
    bool floating;
    ~Restore() {
      tb::SetFloatingLayerEnabled(floating);
      window->SetPosedModally(false);
    }
  } restore{window, floatingWas};
  // An action of the dialog's own (a key whose handler closes the window)
  // must not free the window and its behaviours under this loop: the close
  // only hides it and ends the dialog as a cancel; the caller frees it.
  window->SetPosedModally(true);

  while (!behavior->IsDismissed()) {
    if (window->ClosedWhilePosed()) return behavior->GetCancelItem();
    tb::EventRecord ev;
    const bool got = tb::WaitNextEvent(tb::everyEvent, &ev, 6);
    // The session ends: the dialog is cancelled, nobody can answer it.
    if (tb::SessionEnding()) return behavior->GetCancelItem();
    if (!got) {
      if (TEventHandler* target = window->GetTarget()) target->HandleIdle(IdlePhase::kIdleContinue);
      if (InputExhausted()) return kNoIdentifier;
      continue;
    }
    switch (ev.what) {
      case tb::mouseDown:
        if (WindowOfEvent(ev) == window) {
          window->HandleWindowEvent(ev);
        } else {
          tb::SysBeep(1);
        }
        break;
      case tb::keyDown:
      case tb::autoKey:
        // After a validation alert the field takes the keys again, its text
        // selected, and the dialog is drawn whole where the alert was.
        if (TEditText* field = behavior->TakeFieldToRefocus()) {
          auto* floating = dynamic_cast<TDialogTEView*>(window->GetTargetView());
          if (!floating || floating->GetOwner() != field) field->SelectAll();
          window->ForceRedraw();
        }
        window->HandleKeyEvent(ev);
        break;
      case tb::updateEvt:
        GetWindowEventRouter()->DispatchWindowEvent(ev);
        break;
      case tb::activateEvt:
        // The dialog stays the active window while it is posed. An activate
        // event queued before it opened (the window behind an alert that just
        // closed) would otherwise take the keys from its field, so only
        // deactivations of other windows pass.
        if (!OtherWindowTakesActivation(ev, window))
          GetWindowEventRouter()->DispatchWindowEvent(ev);
        break;
      default:
        break;
    }
  }
  // One pending press or release of the dismissing click is dropped.
  tb::EventRecord pending;
  if (tb::EventAvail(tb::mDownMask | tb::mUpMask, &pending))
    tb::GetNextEvent(tb::mDownMask | tb::mUpMask, &pending);
  return behavior->GetDismisser();
}

TWindow* NewWindowFromTemplate(tb::ResID id) {
  TView* root = CreateViewsFromTemplate(id, nullptr);
  auto* window = dynamic_cast<TWindow*>(root);
  if (!window && root) root->Free();
  return window;
}

TWindow* MakeDialogWindow(tb::ResID id) {
  TWindow* window = NewWindowFromTemplate(id);
  if (!window) tb::Failure(kTemplateBadFieldErr, 0, "dialog " + std::to_string(id));
  return window;
}

DialogScope::~DialogScope() {
  if (window) window->CloseAndRelease();
  TEventHandler* back =
      targetId != tb::kNoObject ? ResolveObjectId<TEventHandler>(targetId) : target;
  if (!back && targetId != tb::kNoObject) {
    // The target of before went away while the dialog was up (a field's
    // floating text view): the front window takes the target again, as
    // when it is activated, so that its commands and menus answer.
    back = FrontWindowTarget();
  }
  SetCurrentTarget(back);
}

}  // namespace fw
