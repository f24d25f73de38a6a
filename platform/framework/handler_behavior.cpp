/*
 * Keeps event entries packed in one byte vector and turns an event that reaches the owner into
 * actions on objects looked up at that moment. The overridden operations test the kind mask:
 * without an entry of the kind the base class gets the call, otherwise they loop over
 * NextHandlerTarget, which performs matching entries and hands back the targets that want the
 * event itself. A HandlerWalk on the caller's stack carries the position, and the behaviour points
 * at its stop flag so that Free can end a running walk. Loaded start-up entries wait for a posted
 * command, and a release requested meanwhile is held back until that command is done.
 */
#include "platform/framework/handler_behavior.h"

#include "platform/framework/application.h"
#include "platform/framework/dialog.h"
#include "platform/framework/document.h"
#include "platform/framework/menu_command_state.h"
#include "platform/framework/template_reader.h"
#include "platform/framework/view.h"
#include "platform/framework/view_server.h"
#include "platform/framework/window.h"

namespace fw {

ORB_FW_DEFINE_CLASS(THandlerBehavior, TBehavior)
ORB_FW_DEFINE_CLASS(THandlerInitMsgCmd, TCommand)

namespace {

// High byte first, whatever the machine's own order: 0x01020304 is appended as 01 02 03 04. Get32
// is the inverse.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before the shift; left as a promoted int, a first byte of
  // 0x80 or more would be shifted into the sign bit.
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
         std::uint32_t(p[3]);
}

// Byte 20 is the name length, so the caller must know that the 21 fixed bytes are there before
// asking. A 4-byte name gives 25.
std::size_t UnpaddedSize(const std::uint8_t* entry) { return kHandlerEntryFixedSize + entry[20]; }

// Rounds up to even: 25 becomes 26, 26 stays. Code that steps through entries_ must use this size,
// or it lands on a fill byte and reads the rest of the table shifted by one.
std::size_t PaddedSize(std::size_t size) { return size + (size % 2); }

// Does no checking: the whole entry, name included, must lie within the buffer. The result owns
// its name, so it stays valid when the table is later moved or cleared.
HandlerEntry DecodeEntry(const std::uint8_t* p) {
  HandlerEntry e;
  e.eventKind = p[0];
  e.action = p[1];
  e.targetKind = p[2];
  e.anyKey = p[3];
  e.key = Get32(p + 4);
  e.parameter = static_cast<std::int32_t>(Get32(p + 8));
  e.viewIdentifier = Get32(p + 12);
  e.windowIdentifier = Get32(p + 16);
  e.name.assign(reinterpret_cast<const char*>(p + 21), p[20]);
  return e;
}

// Checks one entry of `size` bytes at `p` (its kind, action and target
// kind); raises a bad-field failure naming what is wrong.
void CheckEntry(TemplateReader& r, const std::uint8_t* p) {
  if (p[0] < 1 || p[0] > kHandlerLastKind) r.BadField("handler entry event kind");
  if (p[1] < 1 || p[1] > kHandlerLastAction) r.BadField("handler entry action");
  if (p[2] < 1 || p[2] > kHandlerLastTargetKind) r.BadField("handler entry target kind");
}

// The subview of `root` (itself excluded) with the identifier, depth first.
TView* FindSubViewWithId(const TView* root, IDType identifier) {
  // A null root is accepted so that the result of a failed window or view lookup can be passed
  // straight in.
  if (!root) return nullptr;
  for (TView* sub : root->GetSubViews()) {
    if (sub->GetIdentifier() == identifier) return sub;
    // A subview is compared before its own children and searched completely before its next
    // sibling, so with duplicate identifiers the first in that order wins.
    if (TView* found = FindSubViewWithId(sub, identifier)) return found;
  }
  return nullptr;
}

// The first shown program window with the identifier.
TWindow* FindShownWindow(IDType identifier) {
  TApplication* app = GetApplication();
  if (!app) return nullptr;
  TList& windows = app->GetWindowList();
  for (ArrayIndex i = 1; i <= windows.GetSize(); ++i) {
    auto* window = dynamic_cast<TWindow*>(windows.At(i));
    if (window && window->IsShown() && window->GetIdentifier() == identifier) return window;
  }
  return nullptr;
}

TWindow* WindowOf(TEventHandler* handler) {
  if (auto* view = dynamic_cast<TView*>(handler)) return view->GetWindow();
  return nullptr;
}

}  // namespace

void HandlerEntry::AppendTo(std::vector<std::uint8_t>& out) const {
  out.push_back(eventKind);
  out.push_back(action);
  out.push_back(targetKind);
  out.push_back(anyKey);
  Put32(out, key);
  Put32(out, static_cast<std::uint32_t>(parameter));
  Put32(out, viewIdentifier);
  Put32(out, windowIdentifier);
  // The length must fit one byte, so a longer name is cut: 300 bytes are stored as 255. Without
  // the limit the length byte would hold 44 and no longer agree with the bytes that follow.
  const std::size_t n = std::min<std::size_t>(name.size(), 255);
  out.push_back(static_cast<std::uint8_t>(n));
  out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

// ---- THandlerBehavior ----------------------------------------------------------------------

// A copy keeps the entries and the kind mask; it has no start-up command
// and no walk.
THandlerBehavior::THandlerBehavior(const THandlerBehavior& other)
    : TBehavior(other),
      entries_(other.entries_),
      flags_(
          static_cast<std::uint16_t>(other.flags_ & kHandlerKindMask & ~kHandlerStartUpPending)) {}

// An override reached through action 12 may free the behaviour; the walk tests its stop flag right
// after the call.
void THandlerBehavior::HandlerAction(std::uint8_t, std::int32_t, TEventHandler*) {}

void THandlerBehavior::AddEntry(const HandlerEntry& entry) {
  entry.AppendTo(entries_);
  // The table has even length between calls, so one fill byte is enough to restore that after an
  // odd entry.
  if (entries_.size() % 2) entries_.push_back(0);
  // Kind k owns bit k - 1, so kind 12 sets 0x0800. The range test keeps the shift valid; an entry
  // with a kind outside it is stored but sets no bit.
  if (entry.eventKind >= 1 && entry.eventKind <= kHandlerLastKind) {
    flags_ |= static_cast<std::uint16_t>(1u << (entry.eventKind - 1));
  }
}

std::vector<HandlerEntry> THandlerBehavior::GetEntries() const {
  std::vector<HandlerEntry> out;
  for (std::size_t at = 0; at < entries_.size();) {
    out.push_back(DecodeEntry(entries_.data() + at));
    at += PaddedSize(UnpaddedSize(entries_.data() + at));
  }
  return out;
}

// Resolved anew for each entry during a walk and never cached, so windows and views that came or
// went through an earlier action are taken into account.
TEventHandler* THandlerBehavior::FindHandlerTarget(const HandlerEntry& entry) const {
  TEventHandler* owner = GetOwner();
  auto* ownerView = dynamic_cast<TView*>(owner);
  switch (entry.targetKind) {
    case 1:
      return GetApplication();
    case 2: {
      // The owner may be the document itself, a window that knows its document, or a view that has
      // to go through its window. An owner of another class has no document here.
      if (auto* document = dynamic_cast<TDocument*>(owner)) return document;
      if (auto* window = dynamic_cast<TWindow*>(owner)) return window->GetDocument();
      TWindow* window = WindowOf(owner);
      return window ? window->GetDocument() : nullptr;
    }
    case 3:
      return owner;
    case 4:
      return FindSubViewWithId(ownerView, entry.viewIdentifier);
    case 5:
      return ownerView ? ownerView->GetSuperView() : nullptr;
    case 6: {
      TApplication* app = GetApplication();
      return app ? app->GetTarget() : nullptr;
    }
    case 7:
      return FindSubViewWithId(WindowOf(owner), entry.viewIdentifier);
    case 8:
      return FindSubViewWithId(FindShownWindow(entry.windowIdentifier), entry.viewIdentifier);
    case 9:
      return WindowOf(owner);
    case 10:
      // The window's identifier comes from the view field here, unlike kind 8, which needs both
      // fields: one for the window and one for the view inside it.
      return FindShownWindow(entry.viewIdentifier);
    default:
      return nullptr;
  }
}

// The target must not be null, because several actions call it without a test; the walk guarantees
// that. Actions that need a view do nothing for a target of another class. An action may free this
// behaviour, so the owner is read up front and no member is used once the action's call has
// returned.
void THandlerBehavior::PerformHandlerAction(const HandlerEntry& entry, TEventHandler* t,
                                            std::uint8_t kind) {
  TEventHandler* owner = GetOwner();
  const std::int32_t p = entry.parameter;
  switch (entry.action) {
    case 1:
      if (auto* view = dynamic_cast<TView*>(t)) view->Close();
      break;
    case 2:
      // A window is also a view, so it has to be tested before the general view branch.
      if (auto* window = dynamic_cast<TWindow*>(t)) {
        window->Close();
      } else if (auto* document = dynamic_cast<TDocument*>(t)) {
        document->Close();
      } else if (auto* view = dynamic_cast<TView*>(t)) {
        view->Close();
      }
      break;
    case 3:
      Enable(p, true);
      break;
    case 5:
    case 6: {
      if (entry.action == 6) {
        TApplication* app = GetApplication();
        // Asked before the window is created, so that a refusal leaves nothing to clean up.
        if (!app || !app->InteractWithUser()) tb::Failure(tb::errAENoUserInteraction);
      }
      TView* root = CreateViewsFromTemplate(static_cast<tb::ResID>(p), nullptr);
      auto* window = dynamic_cast<TWindow*>(root);
      if (!window) {
        // Failure does not return here, so the views just built are freed first; nobody else holds
        // them yet.
        root->Free();
        tb::Failure(kTemplateBadFieldErr, 0, "'View' " + std::to_string(p) + " is no window");
      }
      if (entry.action == 5) {
        window->Open();
      } else {
        // The window is closed on both ways out of the modal loop, and an exception still travels
        // on to the walk, which has its own state to clear.
        try {
          PoseModally(window);
        } catch (...) {
          window->Close();
          throw;
        }
        window->Close();
      }
      break;
    }
    case 8:
      // The parameter serves as the event number, with the owner as source and no event record, so
      // a receiver has to cope with a null record.
      t->HandleEvent(p, owner, nullptr);
      break;
    case 9:
      t->HandleMenuCommand(p);
      break;
    case 10:
      t->ReceiveUpdate(p, owner, owner);
      break;
    case 11:
      if (auto* view = dynamic_cast<TView*>(t)) view->SetUserValue(p);
      break;
    case 12:
      HandlerAction(kind, p, t);
      break;
    case 13:
      if (owner) owner->AddDependent(t);
      break;
    case 14:
      if (owner) owner->RemoveDependent(t);
      break;
    case 15:
      if (owner) t->AddDependent(owner);
      break;
    case 16:
      if (owner) t->RemoveDependent(owner);
      break;
    default:  // 4 is answered by the walk, 7 does nothing
      break;
  }
}

// The walk must stay at one address and be called until it returns null: the behaviour keeps a
// pointer into it and remains disabled between calls. A loop left early would leave both that way.
// After a stop the first test returns before the behaviour is touched, which covers a target that
// freed it while handling the event.
TEventHandler* THandlerBehavior::NextHandlerTarget(std::uint8_t kind, std::uint32_t key,
                                                   HandlerWalk& walk) {
  if (walk.stop) return nullptr;
  THandlerBehavior* self = walk.behavior;
  // Offset 0 marks a walk that has not begun. Later calls find a larger offset and skip this
  // set-up.
  if (walk.offset == 0) {
    self->stopCell_ = &walk.stop;
    // Events that the actions produce must not reach this behaviour again.
    self->SetEnable(false);
  }
  try {
    while (walk.offset < self->entries_.size()) {
      // The entries may move while an action runs: decode before acting.
      const HandlerEntry entry = DecodeEntry(self->entries_.data() + walk.offset);
      // Advanced before the entry is acted on, so a call after a yielded target resumes at the
      // next entry. With a 4-byte name in the first entry the offset goes from 0 to 26.
      walk.offset += PaddedSize(kHandlerEntryFixedSize + entry.name.size());
      // A non-zero any-key flag matches whatever key was passed; otherwise the keys must be equal.
      if (entry.eventKind != kind || (!entry.anyKey && entry.key != key)) continue;
      TEventHandler* target = self->FindHandlerTarget(entry);
      // An entry whose target cannot be found is passed over entirely, even when its action, such
      // as opening a window, makes no use of the target.
      if (!target) continue;
      if (entry.action == kHandlerYieldAction) return target;
      self->PerformHandlerAction(entry, target, kind);
      if (walk.stop) return nullptr;
    }
  } catch (...) {
    // The behaviour stays switched off, but must not keep a cell of a walk
    // that is over.
    if (!walk.stop) self->stopCell_ = nullptr;
    throw;
  }
  self->stopCell_ = nullptr;
  self->SetEnable(true);
  // The offset past the end keeps a later call from starting over.
  walk.offset = self->entries_.size() + 1;
  return nullptr;
}

void THandlerBehavior::RunStartUpEntries() {
  HandlerWalk walk{this};
  // Yielded targets are dropped, as there is no event to hand on at start-up; the loop is there
  // for the actions performed on the way. The kind mask is not consulted, so this works after the
  // pending bit, which is also the start-up kind's bit, has been cleared.
  while (NextHandlerTarget(kHandlerStartUp, 0, walk)) {
  }
}

bool THandlerBehavior::DoAppleEvent(CommandNumber command, const tb::AppleEvent& event,
                                    tb::AppleEvent& reply) {
  if (!KindOn(kHandlerAppleEvent)) return TBehavior::DoAppleEvent(command, event, reply);
  HandlerWalk walk{this};
  while (TEventHandler* t =
             NextHandlerTarget(kHandlerAppleEvent, static_cast<std::uint32_t>(command), walk)) {
    // The event goes to a behaviour of the target and not to the target itself. This behaviour is
    // disabled during the walk, which matters when the target is its own owner.
    if (TBehavior* b = t->GetFirstEnabledBehavior()) b->DoAppleEvent(command, event, reply);
  }
  // Reported as handled even if no entry matched this command: one entry of the kind is enough to
  // keep the base class out.
  return true;
}

void THandlerBehavior::RespondToCommandKey(const tb::EventRecord& event) {
  // Repeats of a held key go to the base class even when there are command-key entries, so holding
  // the key does not perform the actions again and again.
  if (!KindOn(kHandlerCommandKey) || event.what == tb::autoKey) {
    TBehavior::RespondToCommandKey(event);
    return;
  }
  HandlerWalk walk{this};
  // The low byte of the message is the character code; the key code above it is masked off, so a
  // message of 0x0C51 is matched as 0x51.
  while (TEventHandler* t = NextHandlerTarget(kHandlerCommandKey, event.message & 0xFF, walk)) {
    t->HandleCommandKey(event);
  }
}

void THandlerBehavior::RespondToEvent(EventNumber eventNumber, TEventHandler* source,
                                      const tb::EventRecord* event) {
  if (!KindOn(kHandlerEvent)) {
    TBehavior::RespondToEvent(eventNumber, source, event);
    return;
  }
  HandlerWalk walk{this};
  while (TEventHandler* t =
             NextHandlerTarget(kHandlerEvent, static_cast<std::uint32_t>(eventNumber), walk)) {
    t->HandleEvent(eventNumber, source, event);
  }
}

bool THandlerBehavior::DoIdle(IdlePhase phase) {
  if (!KindOn(kHandlerIdle)) return TBehavior::DoIdle(phase);
  HandlerWalk walk{this};
  while (TEventHandler* t =
             NextHandlerTarget(kHandlerIdle, static_cast<std::uint32_t>(phase), walk)) {
    t->HandleIdle(phase);
  }
  // True exactly when the behaviour was freed during the walk. The flag lives in the local walk,
  // so it can still be read then.
  return walk.stop;
}

void THandlerBehavior::RespondToKeyDown(const tb::EventRecord& event) {
  if (!KindOn(kHandlerKeyDown)) {
    TBehavior::RespondToKeyDown(event);
    return;
  }
  HandlerWalk walk{this};
  while (TEventHandler* t = NextHandlerTarget(kHandlerKeyDown, event.message & 0xFF, walk)) {
    t->HandleKeyDown(event);
  }
}

void THandlerBehavior::RespondToKeyUp(const tb::EventRecord& event) {
  if (!KindOn(kHandlerKeyUp)) {
    TBehavior::RespondToKeyUp(event);
    return;
  }
  HandlerWalk walk{this};
  while (TEventHandler* t = NextHandlerTarget(kHandlerKeyUp, event.message & 0xFF, walk)) {
    t->HandleKeyUp(event);
  }
}

void THandlerBehavior::RunMenuCommand(CommandNumber command) {
  if (!KindOn(kHandlerMenuCommand)) {
    TBehavior::RunMenuCommand(command);
    return;
  }
  HandlerWalk walk{this};
  while (TEventHandler* t =
             NextHandlerTarget(kHandlerMenuCommand, static_cast<std::uint32_t>(command), walk)) {
    t->HandleMenuCommand(command);
  }
}

bool THandlerBehavior::DoMouseCommand(const VPoint& where, const tb::EventRecord& event) {
  if (!KindOn(kHandlerMouseDown)) return TBehavior::DoMouseCommand(where, event);
  HandlerWalk walk{this};
  // Mouse events have no key of their own, so entries match with key 0 or with the any-key flag.
  // The cursor and menu set-up walks do the same.
  while (TEventHandler* t = NextHandlerTarget(kHandlerMouseDown, 0, walk)) {
    if (auto* view = dynamic_cast<TView*>(t)) view->HandleMouseDown(where, event);
  }
  return true;
}

bool THandlerBehavior::DoSetCursor(const VPoint& where) {
  if (!KindOn(kHandlerCursor)) return TBehavior::DoSetCursor(where);
  HandlerWalk walk{this};
  while (TEventHandler* t = NextHandlerTarget(kHandlerCursor, 0, walk)) {
    if (auto* view = dynamic_cast<TView*>(t)) view->DoSetCursor(where);
  }
  return true;
}

void THandlerBehavior::PrepareMenus() {
  if (!KindOn(kHandlerPrepareMenus)) {
    TBehavior::PrepareMenus();
    return;
  }
  HandlerWalk walk{this};
  while (TEventHandler* t = NextHandlerTarget(kHandlerPrepareMenus, 0, walk)) {
    t->HandleSetupMenus();
  }
}

void THandlerBehavior::DoUpdate(std::int32_t change, TObject* changedObject, TObject* changedBy) {
  if (!KindOn(kHandlerChange)) {
    TBehavior::DoUpdate(change, changedObject, changedBy);
    return;
  }
  HandlerWalk walk{this};
  // A negative change is compared by its bit pattern: -1 matches an entry whose key is 0xFFFFFFFF.
  while (TEventHandler* t =
             NextHandlerTarget(kHandlerChange, static_cast<std::uint32_t>(change), walk)) {
    t->ReceiveUpdate(change, changedObject, changedBy);
  }
}

void THandlerBehavior::ReadFields(TemplateReader& reader) {
  const std::uint32_t length = reader.U32();
  const std::uint16_t version = reader.U16();
  if (length > reader.Remaining()) reader.BadField("length of the handler entries");
  const std::span<const std::uint8_t> body = reader.Bytes(length);
  // Entries are collected here and moved into place after the last check, so a failure raised on
  // the way leaves the existing table alone.
  std::vector<std::uint8_t> entries;
  if (version <= 2) {
    std::size_t at = 0;
    std::size_t count = 0;
    const bool counted = version != 1;
    if (counted) {
      if (body.size() < 2) reader.BadField("handler entry count");
      count = (std::size_t(body[0]) << 8) | body[1];
      at = 2;
    }
    // With a count the loop runs that many times; version 1 has none and goes on until the body is
    // used up.
    for (std::size_t i = 0; counted ? i < count : at < body.size(); ++i) {
      // The fixed part must be present before the name length inside it may be read. The
      // subtraction cannot wrap, since the offset never passes the end of the body.
      if (body.size() - at < kHandlerEntryFixedSize) reader.BadField("handler entry size");
      const std::uint8_t* p = body.data() + at;
      const std::size_t size = UnpaddedSize(p);
      // Version 1 holds the entries as in memory, each padded to even.
      const std::size_t stored = counted ? size : PaddedSize(size);
      if (body.size() - at < stored) reader.BadField("handler entry size");
      CheckEntry(reader, p);
      entries.insert(entries.end(), p, p + size);
      if (size % 2) entries.push_back(0);
      at += stored;
    }
    if (at != body.size()) reader.BadField("handler entries length");
  }
  // A higher version was skipped whole: no entries.
  entries_ = std::move(entries);
  for (std::size_t at = 0; at < entries_.size(); at += PaddedSize(UnpaddedSize(&entries_[at]))) {
    // CheckEntry has limited the kind to 1..12, so the shift is 0..11. Kind 5 gives 0x0010, the
    // very bit that means start-up pending, so loading one start-up entry is what makes the test
    // below succeed.
    flags_ |= static_cast<std::uint16_t>(1u << (entries_[at] - 1));
  }
  if (flags_ & kHandlerStartUpPending) {
    if (TApplication* app = GetApplication()) {
      app->PostCommand(new THandlerInitMsgCmd(this));
    } else {
      // Without an application there is no queue: the entries run now.
      flags_ &= static_cast<std::uint16_t>(~kHandlerStartUpPending);
      if (IsEnabled()) RunStartUpEntries();
    }
  }
}

void THandlerBehavior::WriteFields(std::vector<std::uint8_t>& out) const {
  std::vector<std::uint8_t> body;
  std::uint16_t count = 0;
  for (std::size_t at = 0; at < entries_.size();) {
    const std::size_t size = UnpaddedSize(&entries_[at]);
    body.insert(body.end(), entries_.begin() + static_cast<std::ptrdiff_t>(at),
                entries_.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += PaddedSize(size);
    ++count;
  }
  // The length covers the count and the entries but not the version: one entry with a 4-byte name
  // gives 2 + 25 = 27. The fill bytes kept in memory are left out of the body.
  Put32(out, static_cast<std::uint32_t>(body.size() + 2));
  out.push_back(0);
  out.push_back(2);
  out.push_back(static_cast<std::uint8_t>(count >> 8));
  out.push_back(static_cast<std::uint8_t>(count));
  out.insert(out.end(), body.begin(), body.end());
}

void THandlerBehavior::Free() {
  // The posted command still holds a pointer to this object, so it has to stay alive until
  // StartUpCommandDone calls here again.
  if (flags_ & kHandlerStartUpPending) {
    flags_ |= kHandlerReleaseRequested;
    return;
  }
  if (stopCell_) {
    *stopCell_ = true;
    stopCell_ = nullptr;
  }
  if (TEventHandler* owner = GetOwner()) owner->RemoveBehavior(this);
  entries_.clear();
  entries_.shrink_to_fit();
  TBehavior::Free();
}

void THandlerBehavior::StartUpCommandDone() {
  // The pending bit must go first, or Free would just note the request again and return. The
  // caller must not use the behaviour afterwards if a release had been requested.
  flags_ &= static_cast<std::uint16_t>(~kHandlerStartUpPending);
  if (flags_ & kHandlerReleaseRequested) Free();
}

// ---- THandlerInitMsgCmd ---------------------------------------------------------------------

THandlerInitMsgCmd::THandlerInitMsgCmd(THandlerBehavior* behavior) : behavior_(behavior) {
  SetCommandNumber(cNoCommand);
}

THandlerInitMsgCmd::~THandlerInitMsgCmd() {
  // Dropped without running (the queue was discarded): a release noted
  // meanwhile happens now.
  if (behavior_) behavior_->StartUpCommandDone();
}

void THandlerInitMsgCmd::PerformAction() {
  THandlerBehavior* behavior = behavior_;
  // Cleared before anything can fail, so the destructor does not report the same command as done a
  // second time.
  behavior_ = nullptr;
  if (!behavior) return;
  // Read in advance, because the next call may free the behaviour and its flags could then no
  // longer be asked.
  const bool releaseRequested = behavior->GetFlags() & kHandlerReleaseRequested;
  behavior->StartUpCommandDone();
  if (releaseRequested) return;
  // Checked when the command runs and not when it was posted: a behaviour disabled in between
  // loses its start-up run, as the command has already been marked done.
  if (behavior->IsEnabled()) behavior->RunStartUpEntries();
}

void RegisterHandlerBehavior() {
  (void)THandlerBehavior::ClassRecord();
  (void)THandlerInitMsgCmd::ClassRecord();
  RegisterBehaviorSignature(kHandlerSignature, "THandlerBehavior");
}

}  // namespace fw
