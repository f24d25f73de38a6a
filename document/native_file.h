// The native drawing file: its header check, the pass that writes it (and
// the counting pass that only measures it) and the reader, with the
// sections kept as read until their owners exist.
#pragma once

#include <cstdint>
#include <string_view>

class TMainDocument;
class TToolHandler;
namespace fw {
class TFile;
}

inline constexpr std::uint32_t kDrawingFileTag = 0x57352E32;   // bytes 32 2E 35 57
inline constexpr std::uint32_t kOlderDrawingTag = 0x56342E39;  // bytes 39 2E 34 56
inline constexpr std::uint32_t kOtherOrderDrawingTag = 0x56352E32;  // after reversal
inline constexpr std::uint32_t kDisplayStateLength = 10;
inline constexpr std::int16_t kNotADrawingMessage = 29;
inline constexpr std::int16_t kDamagedElementsMessage = 30;
// Symbol instances whose symbol the drawing no longer holds.
inline constexpr std::int16_t kUnboundInstancesMessage = 188;
inline constexpr std::int16_t kNotEnoughMemoryMessage = 38;

enum class HeaderKind { kNone, kCurrent, kOlder, kOtherByteOrder };
// Classifies the first four bytes of a file.
HeaderKind ClassifyDocumentTag(const std::uint8_t* firstFour);
// Clears both reading flags, then sets them for the file's first bytes;
// false (alert 162/29 naming the file when asked) when they are not a
// drawing's. `fileName` is UTF-8.
bool CheckDocumentHeaderBytes(const std::uint8_t* bytes, std::int64_t size, bool showAlert,
                              std::string_view fileName = {});
// The same for a file; no file answers true. A file opened here is closed
// again. File-system errors raise a failure.
bool CheckDocumentHeader(fw::TFile* file, bool showAlert);

// Takes invalid elements and elements of the other kind out of space 1's
// 3D list and the six 2D lists; false when anything was taken out.
bool ValidateDocumentElementLists(TMainDocument& document);
// While it lives, a write of `document` takes its element lists as checked:
// a save checks them once, before it builds the blocks that list their
// elements, and the write does not walk them a second time.
class CheckedElementListsScope {
 public:
  explicit CheckedElementListsScope(const TMainDocument& document);
  ~CheckedElementListsScope();
  CheckedElementListsScope(const CheckedElementListsScope&) = delete;
  CheckedElementListsScope& operator=(const CheckedElementListsScope&) = delete;

 private:
  const TMainDocument* previous_;
};

// The tool-handler section goes through the tool framework once it installs
// these; until then the section is kept as read.
using ToolSectionProc = void (*)(TToolHandler& handler, std::int16_t file);
void SetToolSectionProcs(ToolSectionProc write, ToolSectionProc read);
