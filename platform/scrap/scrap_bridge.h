// The link between the desk scrap and the system clipboard. The default
// bridge carries text through the host's clipboard; the application may
// install its own (for example one that goes through the Windows clipboard
// calls and its conversion callback).
#pragma once

#include <cstdint>
#include <string>

namespace tb {

class ScrapBridge {
 public:
  virtual ~ScrapBridge() = default;
  // Puts the scrap on the system clipboard. Answers 0 or an error code.
  virtual std::int32_t Export() = 0;
  // Replaces the scrap with what the system clipboard holds when another
  // program changed it since the last Export or Import. Answers 0 or an
  // error code.
  virtual std::int32_t Import() = 0;
};

// Installs a bridge (null: the host text bridge). The caller keeps ownership.
void SetScrapBridge(ScrapBridge* bridge);
ScrapBridge& CurrentScrapBridge();

// The host text bridge: 'TEXT' goes out as UTF-8 with LF line ends; text that
// another program put on the host clipboard comes in as a 'TEXT' flavour (a new
// scrap count). Text above kMaxHostClipboardText bytes is refused with -50 and
// the scrap is left as it was. Without a host nothing happens.
inline constexpr std::size_t kMaxHostClipboardText = 16u << 20;
ScrapBridge& HostTextBridge();
// Forgets the host text last seen (tests; a new host).
void ResetHostTextBridge();

// Line ends and character sets at the edge: the scrap's text with CR line
// ends, in the character set of the scrap's text script (going out) or of the
// keyboard's script (coming in), and the host's UTF-8 with LF. CR LF and a
// lone LF both come in as CR.
std::string ScrapTextToHost(std::string_view macRoman);
std::string HostTextToScrap(std::string_view utf8);

}  // namespace tb
