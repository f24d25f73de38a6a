/*
 * Speaks the X11 selection protocol for the CLIPBOARD selection over its own connection and a
 * window that is never shown. As owner it keeps the offered items and answers other programs'
 * requests; as reader it asks the owner to convert the data into a property of its window. Both
 * roles share one event queue, so a wait for a reply goes on answering requests meanwhile. Nothing
 * runs in the background: requests are served only while Pump or another call works through the
 * events. Data too large for one property travels in pieces by INCR, in both directions.
 */
#include "platform/host/x11/x11_clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace host {

namespace {

// How long a read waits for the owner, and the manager for SAVE_TARGETS.
constexpr auto kReadTimeout = std::chrono::seconds(3);
constexpr auto kSaveTimeout = std::chrono::seconds(2);

// An INCR transfer to one requestor.
struct Outgoing {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  // A copy of its own, so a running transfer is not disturbed when the items are replaced or
  // cleared.
  std::vector<std::uint8_t> data;
  std::size_t offset = 0;
  // Set inside the loop of Continue and acted on after it, so that the list does not change while
  // it is walked.
  bool done = false;
};

}  // namespace

struct X11Clipboard::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom clipboard = 0, targets = 0, timestamp = 0, incr = 0, atom = 0, property = 0, manager = 0,
       saveTargets = 0, multiple = 0;
  bool fixes = false;
  int fixesEvent = 0;
  // True from a successful SetItems until SelectionClear reports another owner; items are offered
  // only while it holds.
  bool owned = false;
  Time ownedSince = CurrentTime;
  std::vector<ClipboardItem> items;
  std::vector<Outgoing> outgoing;
  // Tells readers that the contents may have changed. Only a difference between two values has a
  // meaning, as one change can raise it more than once.
  std::uint64_t serial = 1;
  // Used by Serial only when XFixes is not there to report new owners.
  Window lastOwner = 0;
  std::size_t chunk = 65536;

  Atom Intern(std::string_view name) {
    return XInternAtom(display, std::string(name).c_str(), False);
  }
  std::string NameOf(Atom a) {
    char* n = a ? XGetAtomName(display, a) : nullptr;
    std::string s = n ? n : "";
    if (n) XFree(n);
    return s;
  }

  // A timestamp from the server: an empty append to our own property.
  Time ServerTime() {
    // The server reports even an empty append as a property change, and that event carries its
    // time. The mask has to be selected beforehand, or XWindowEvent would block for an event that
    // never comes.
    XSelectInput(display, window, PropertyChangeMask);
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev;
    XWindowEvent(display, window, PropertyChangeMask, &ev);
    return ev.xproperty.time;
  }

  // Items are stored by name, so the atom is turned into its name first. An exact match wins over
  // the text fallback; null makes Answer refuse the request.
  const ClipboardItem* Find(Atom target) {
    const std::string name = NameOf(target);
    for (const ClipboardItem& item : items)
      if (item.target == name) return &item;
    // Older text requests get the UTF-8 text.
    if (name == "TEXT" || name == "STRING" || name == "text/plain")
      for (const ClipboardItem& item : items)
        if (item.target == kTextTarget) return &item;
    return nullptr;
  }

  void Answer(const XSelectionRequestEvent& req) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = req.display;
    reply.requestor = req.requestor;
    reply.selection = req.selection;
    reply.target = req.target;
    reply.time = req.time;
    // None means refusal. It is replaced only after data has been written, so each request gets a
    // reply and an unknown target gets a no.
    reply.property = None;
    // Old clients may send no property; by convention the target's name then serves as the
    // property.
    const Atom property = req.property != None ? req.property : req.target;
    if (owned && req.selection == clipboard && req.target != multiple) {
      if (req.target == targets) {
        // Xlib takes format 32 data as an array of longs, whatever their size in memory, and Atom
        // is an unsigned long. The time below is put in a long for the same reason.
        std::vector<Atom> list = {targets, timestamp};
        for (const ClipboardItem& item : items) list.push_back(Intern(item.target));
        XChangeProperty(display, req.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list.data()),
                        static_cast<int>(list.size()));
        reply.property = property;
      } else if (req.target == timestamp) {
        const long t = static_cast<long>(ownedSince);
        XChangeProperty(display, req.requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&t), 1);
        reply.property = property;
      } else if (const ClipboardItem* item = Find(req.target)) {
        if (item->bytes.size() > chunk) {
          // Large data goes in chunks: the INCR property announces the size,
          // each deletion of the property by the requestor asks for more.
          Outgoing out;
          out.requestor = req.requestor;
          out.property = property;
          out.type = req.target;
          out.data = item->bytes;
          // Deletions on another program's window are reported only if asked for. This comes
          // before the INCR property is written, so that the first deletion cannot be missed.
          XSelectInput(display, req.requestor, PropertyChangeMask);
          const long size = static_cast<long>(item->bytes.size());
          XChangeProperty(display, req.requestor, property, incr, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(&size), 1);
          outgoing.push_back(std::move(out));
        } else {
          XChangeProperty(display, req.requestor, property, req.target, 8, PropModeReplace,
                          item->bytes.data(), static_cast<int>(item->bytes.size()));
        }
        reply.property = property;
      }
    }
    XEvent ev{};
    ev.xselection = reply;
    XSendEvent(display, req.requestor, False, NoEventMask, &ev);
    XFlush(display);
  }

  // Sends one piece for each deletion the requestor makes, so the requestor sets the pace.
  void Continue(const XPropertyEvent& ev) {
    if (ev.state != PropertyDelete) return;
    for (Outgoing& out : outgoing) {
      if (out.done || out.requestor != ev.window || out.property != ev.atom) continue;
      // With a chunk of 65536 bytes, 150000 bytes go out as 65536, 65536 and 18928. The next
      // deletion then finds 0 left.
      const std::size_t n = std::min(chunk, out.data.size() - out.offset);
      XChangeProperty(display, out.requestor, out.property, out.type, 8, PropModeReplace,
                      out.data.data() + out.offset, static_cast<int>(n));
      out.offset += n;
      // The zero-length chunk after the last one ends the transfer.
      if (n == 0) out.done = true;
      XFlush(display);
    }
    std::erase_if(outgoing, [](const Outgoing& o) { return o.done; });
  }

  // Handles one event that no wait is looking for.
  void Handle(XEvent& ev) {
    // Extension events are numbered from a base that the server hands out, so they cannot be cases
    // of the switch below.
    if (fixes && ev.type == fixesEvent + XFixesSelectionNotify) {
      // Our own taking of the selection was counted when it was made.
      if (reinterpret_cast<const XFixesSelectionNotifyEvent&>(ev).owner != window) ++serial;
      return;
    }
    switch (ev.type) {
      case SelectionRequest:
        Answer(ev.xselectionrequest);
        break;
      case SelectionClear:
        if (ev.xselectionclear.selection == clipboard) {
          // Another program has taken the clipboard, so the items must no longer be offered or
          // read back.
          owned = false;
          items.clear();
          ++serial;
        }
        break;
      case PropertyNotify:
        // Changes on our own window come from reading and from ServerTime; only those on a
        // requestor's window drive a transfer.
        if (ev.xproperty.window != window) Continue(ev.xproperty);
        break;
      default:
        break;
    }
  }

  void PumpAll() {
    // XNextEvent blocks on an empty queue, so XPending is asked before each call.
    while (XPending(display) > 0) {
      XEvent ev;
      XNextEvent(display, &ev);
      Handle(ev);
    }
  }

  // Waits for an event matching `match`, handling others, until the
  // deadline; false on time-out.
  template <class Match>
  bool WaitFor(Match match, XEvent& out, std::chrono::steady_clock::duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      while (XPending(display) > 0) {
        XNextEvent(display, &out);
        if (match(out)) return true;
        // Requests are still answered during the wait; two programs reading from each other would
        // otherwise both hang until time-out. As out also receives these events, it means
        // something only when true is returned.
        Handle(out);
      }
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return false;
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      // The count is rounded down, so 0.4 ms left would give 0 and spin; adding 1 makes poll
      // sleep. Its result is not needed, since the loop checks the queue and the time again.
      poll(&p, 1,
           static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count() +
                            1));
    }
  }

  // Reads and deletes our property; false when it is absent.
  bool TakeProperty(Atom& type, std::vector<std::uint8_t>& bytes, int& format) {
    bytes.clear();
    long offset = 0;
    for (;;) {
      Atom actualType = None;
      int actualFormat = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // Offset and length count units of four bytes, so one call fetches at most 4 MiB, and the
      // loop goes on while the server reports bytes left over.
      if (XGetWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType,
                             &actualType, &actualFormat, &count, &after, &data) != Success)
        return false;
      if (actualType == None) {
        if (data) XFree(data);
        return false;
      }
      type = actualType;
      format = actualFormat;
      // Format 32 items are longs in Xlib's memory.
      const std::size_t unit = actualFormat == 32 ? sizeof(long) : std::size_t(actualFormat / 8);
      bytes.insert(bytes.end(), data, data + count * unit);
      XFree(data);
      if (after == 0) break;
      offset += static_cast<long>(count * unit / 4);
    }
    // The deletion is also a signal: in an INCR transfer the owner waits for it before writing the
    // next piece.
    XDeleteProperty(display, window, property);
    XFlush(display);
    return true;
  }

  // Asks the owner for the target and collects the answer, whole or in pieces. What is in out
  // counts only when true is returned.
  bool Convert(Atom target, std::size_t limit, std::vector<std::uint8_t>& out, Atom& type,
               int& format) {
    out.clear();
    // Clears any value left by an earlier conversion that timed out, so it cannot be taken for the
    // new answer.
    XDeleteProperty(display, window, property);
    XConvertSelection(display, clipboard, target, property, window, CurrentTime);
    XFlush(display);
    XEvent ev;
    const bool got = WaitFor(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.requestor == window &&
                 e.xselection.selection == clipboard;
        },
        ev, kReadTimeout);
    // A reply without a property is the owner's refusal.
    if (!got || ev.xselection.property == None) return false;
    std::vector<std::uint8_t> bytes;
    if (!TakeProperty(type, bytes, format)) return false;
    // For INCR the value just read is only a size announcement, and taking it has already told the
    // owner to start.
    if (type != incr) {
      if (bytes.size() > limit) return false;
      out = std::move(bytes);
      return true;
    }
    // INCR: each new value of the property is the next chunk; an empty one
    // ends the transfer. Deleting the property (done by TakeProperty) asks
    // for the next chunk.
    for (;;) {
      XEvent pe;
      // The time-out starts anew for each piece, so a long transfer may take more than three
      // seconds in all.
      const bool more = WaitFor(
          [&](const XEvent& e) {
            return e.type == PropertyNotify && e.xproperty.window == window &&
                   e.xproperty.atom == property && e.xproperty.state == PropertyNewValue;
          },
          pe, kReadTimeout);
      if (!more) return false;
      std::vector<std::uint8_t> piece;
      if (!TakeProperty(type, piece, format)) return false;
      if (piece.empty()) return true;
      if (out.size() + piece.size() > limit) {
        // Drain the rest so the owner is not left waiting, keep nothing.
        out.clear();
        return false;
      }
      out.insert(out.end(), piece.begin(), piece.end());
    }
  }
};

// Returns null when there is no X display; SdlHost then uses its other clipboard. The window is
// never mapped and serves only as owner, requestor and holder of the property.
std::unique_ptr<X11Clipboard> X11Clipboard::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = display;
  const Window root = DefaultRootWindow(display);
  impl->window = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, impl->window, PropertyChangeMask);
  impl->clipboard = impl->Intern("CLIPBOARD");
  impl->targets = impl->Intern("TARGETS");
  impl->timestamp = impl->Intern("TIMESTAMP");
  impl->incr = impl->Intern("INCR");
  impl->atom = XA_ATOM;
  impl->property = impl->Intern("ORBIDRAFT_CLIPBOARD");
  impl->manager = impl->Intern("CLIPBOARD_MANAGER");
  impl->saveTargets = impl->Intern("SAVE_TARGETS");
  impl->multiple = impl->Intern("MULTIPLE");
  int eventBase = 0, errorBase = 0;
  // With XFixes the server reports each new owner, and Handle counts it; without it Serial has to
  // ask.
  if (XFixesQueryExtension(display, &eventBase, &errorBase)) {
    impl->fixes = true;
    impl->fixesEvent = eventBase;
    XFixesSelectSelectionInput(display, impl->window, impl->clipboard,
                               XFixesSetSelectionOwnerNotifyMask);
  }
  // One request carries at most this much; larger data goes by INCR.
  const long maxRequest = XExtendedMaxRequestSize(display) > 0 ? XExtendedMaxRequestSize(display)
                                                               : XMaxRequestSize(display);
  // The server's limit counts units of four bytes, while chunk counts bytes, so a chunk stays well
  // below the limit. A limit of 65535 gives 65535 bytes, and one of 4194303 is cut to 262144.
  impl->chunk = std::clamp<std::size_t>(static_cast<std::size_t>(maxRequest) * 4 / 4, 4096, 262144);
  XFlush(display);
  return std::unique_ptr<X11Clipboard>(new X11Clipboard(std::move(impl)));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Clipboard::~X11Clipboard() {
  Impl& x = *impl_;
  // A clipboard manager keeps what the program offered after it is gone.
  if (x.owned && XGetSelectionOwner(x.display, x.manager) != None) {
    XConvertSelection(x.display, x.manager, x.saveTargets, None, x.window, CurrentTime);
    XFlush(x.display);
    XEvent ev;
    // The manager fetches the items during this wait, and WaitFor answers it through Handle. The
    // connection must stay open until the manager is done or the time is up, as the data lives
    // only in this process.
    x.WaitFor(
        [&](const XEvent& e) {
          return e.type == SelectionNotify && e.xselection.selection == x.manager;
        },
        ev, kSaveTimeout);
  }
  XDestroyWindow(x.display, x.window);
  XCloseDisplay(x.display);
}

void X11Clipboard::Pump() { impl_->PumpAll(); }

bool X11Clipboard::Owned() const { return impl_->owned; }

int X11Clipboard::ConnectionFd() const { return ConnectionNumber(impl_->display); }

void X11Clipboard::SetItems(const std::vector<ClipboardItem>& items) {
  Impl& x = *impl_;
  // Deals with events already received first; an old SelectionClear handled later would wipe the
  // new items.
  x.PumpAll();
  x.items = items;
  x.ownedSince = x.ServerTime();
  XSetSelectionOwner(x.display, x.clipboard, x.window, x.ownedSince);
  // The server ignores a claim whose time is older than the current owner's, so only asking back
  // shows whether it worked.
  x.owned = XGetSelectionOwner(x.display, x.clipboard) == x.window;
  if (!x.owned) x.items.clear();
  // Counted here because Handle skips the XFixes event for our own window.
  ++x.serial;
  XFlush(x.display);
}

std::vector<std::string> X11Clipboard::Targets() {
  Impl& x = *impl_;
  x.PumpAll();
  std::vector<std::string> out;
  // Our own offer is listed from memory, without asking the server.
  if (x.owned) {
    for (const ClipboardItem& item : x.items) out.push_back(item.target);
    return out;
  }
  if (XGetSelectionOwner(x.display, x.clipboard) == None) return out;
  std::vector<std::uint8_t> bytes;
  Atom type = None;
  int format = 0;
  // A target list must come as format 32 atoms; any other answer counts as no targets.
  if (!x.Convert(x.targets, 1 << 20, bytes, type, format) || format != 32) return out;
  const std::size_t n = bytes.size() / sizeof(long);
  for (std::size_t i = 0; i < n; ++i) {
    long a = 0;
    // Each atom fills a whole long in the byte buffer; memcpy reads it without assuming alignment.
    std::memcpy(&a, bytes.data() + i * sizeof(long), sizeof(long));
    const std::string name = x.NameOf(static_cast<Atom>(a));
    // These names serve the protocol itself and are no data a reader could use.
    if (!name.empty() && name != "TARGETS" && name != "TIMESTAMP" && name != "MULTIPLE" &&
        name != "SAVE_TARGETS")
      out.push_back(name);
  }
  return out;
}

bool X11Clipboard::Read(std::string_view target, std::size_t limit,
                        std::vector<std::uint8_t>& out) {
  Impl& x = *impl_;
  x.PumpAll();
  out.clear();
  if (x.owned) {
    for (const ClipboardItem& item : x.items) {
      // Only the exact name matches here; the text fallback of Find is for other programs.
      if (item.target != target) continue;
      if (item.bytes.size() > limit) return false;
      out = item.bytes;
      return true;
    }
    return false;
  }
  if (XGetSelectionOwner(x.display, x.clipboard) == None) return false;
  Atom type = None;
  int format = 0;
  // Only byte data is accepted, so targets that deliver atoms or numbers in format 32 give false.
  return x.Convert(x.Intern(target), limit, out, type, format) && format == 8;
}

std::uint64_t X11Clipboard::Serial() {
  Impl& x = *impl_;
  // Pending events are handled first, since they are what raises the serial.
  x.PumpAll();
  if (!x.fixes) {
    // Without owner-change events a new owner is what tells a change.
    const Window owner = XGetSelectionOwner(x.display, x.clipboard);
    if (owner != x.lastOwner) {
      x.lastOwner = owner;
      ++x.serial;
    }
  }
  return x.serial;
}

}  // namespace host
