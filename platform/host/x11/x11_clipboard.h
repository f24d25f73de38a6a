// The system clipboard on Linux: the X11 CLIPBOARD selection, on an Xlib
// connection of its own (under Wayland, XWayland bridges it).
//
// The program owns the selection while its offer stands and answers other
// programs' requests: TARGETS, TIMESTAMP and each offered target; data
// larger than one request goes by the INCR protocol, a chunk each time the
// requestor deletes the property. Reading another program's offer converts
// the selection into a property of our window and waits (serving requests
// meanwhile) at most a few seconds; INCR transfers are read chunk by chunk
// and given up when they pass the caller's limit. Owner changes come as
// XFixes events and advance the serial. At the end of the run a running
// clipboard manager is asked to keep the offer (SAVE_TARGETS).
//
// Everything runs on the program's thread: Pump handles what the X server
// has sent, and the host calls it whenever it looks for input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace host {

class X11Clipboard {
 public:
  // None when no X display can be opened.
  static std::unique_ptr<X11Clipboard> Open();
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Handles the events that are waiting, without blocking.
  void Pump();
  int ConnectionFd() const;

  void SetItems(const std::vector<ClipboardItem>& items);
  std::vector<std::string> Targets();
  bool Read(std::string_view target, std::size_t limit, std::vector<std::uint8_t>& out);
  std::uint64_t Serial();
  // Whether the program's offer is the clipboard now.
  bool Owned() const;

 private:
  struct Impl;
  explicit X11Clipboard(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
