// What the progress and status display needs of the window it draws in: the
// hint view of the hint palette, with the progress strip (subview 'SPVw'),
// the fields 'ProN' (outer count), 'Mesa' (message and status text), 'Porc'
// (percentage), the bars 'Bar1' to 'Bar3' and the free-memory view 'Memo'.
//
// The hint palette implements this when it exists; until then there is no
// host and every progress and status operation does nothing. Each drawing
// call saves and restores the port's drawing state and focus itself.
#pragma once

#include <cstdint>
#include <string>

#include "platform/quickdraw/qd_types.h"

using SubviewId = std::uint32_t;  // four-character identifier

constexpr SubviewId MakeSubviewId(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

class ProgressHost {
 public:
  virtual ~ProgressHost() = default;

  // Finds the strip 'SPVw' in the host's window and shows it; false when the
  // window has no such subview.
  virtual bool OpenStrip() = 0;
  // The rectangle of a subview of the strip, in the window's coordinates.
  virtual tb::Rect SubviewRect(SubviewId id) = 0;
  // Erases the rectangle and draws one line of text in it.
  virtual void DrawTextIn(const tb::Rect& r, const std::string& text) = 0;
  // The frame of a bar (its inside erased), and a part of a bar filled in
  // the progress colour.
  virtual void FrameBar(const tb::Rect& r) = 0;
  virtual void FillBar(const tb::Rect& r) = 0;

  // The status message field ('Mesa'): its text now, and a new text shown
  // with a redraw or only set (while the hint view is being redrawn).
  virtual std::string StatusFieldText() = 0;
  virtual void SetStatusField(const std::string& text, bool redraw) = 0;
  // Takes the rectangle out of the window's pending update.
  virtual void ValidateRect(const tb::Rect& r) = 0;

  // True when the free-memory view 'Memo' exists and is shown; its text is
  // drawn centred after erasing it in the background colour.
  virtual bool MemoryViewShown() = 0;
  virtual void DrawMemoryText(const std::string& text) = 0;

  // Item n of the run messages (string list 230); empty when missing.
  virtual std::string RunMessage(std::int16_t n) = 0;

  // The wait cursor, a redraw of the host's window, and the frame window's
  // tracking of minimise and restore.
  virtual void ShowWaitCursor() = 0;
  virtual void RedrawWindow() = 0;
  virtual void IdleWindowState() = 0;
};

// Installs the host (null: none); answers the previous one.
ProgressHost* SetProgressHost(ProgressHost* host);
ProgressHost* GetProgressHost();
