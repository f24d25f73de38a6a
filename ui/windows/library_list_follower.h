// What the list view of the floating symbol-library window ('TeLi' of view
// 2850) offers the application, so that the window follows the front
// drawing without the application knowing the list's class.
//
// The list remembers a kind (0 no document, 2 the front drawing is in the
// drafting mode, 3 another mode) and the document; the application compares
// them with the front drawing on each refresh and, when they differ, hands
// the list the new pair and the placing tool of the mode (null without a
// document). The list then refreshes its entries.
#pragma once

#include <cstdint>

namespace fw {
class TDocument;
}
class TTool;

class LibraryListFollower {
 public:
  virtual ~LibraryListFollower() = default;
  virtual std::int16_t FollowedKind() const = 0;
  virtual fw::TDocument* FollowedDocument() const = 0;
  // Remembers the kind and the document.
  virtual void FollowDocument(std::int16_t kind, fw::TDocument* document) = 0;
  // The tool that places the chosen symbol (null: none).
  virtual void SetPlacingTool(TTool* tool) = 0;
  // The entries are read again from the library (the entry list's refresh
  // with 1).
  virtual void RefreshEntries() = 0;
};
