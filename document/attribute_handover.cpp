#include "document/attribute_handover.h"

#include <cstdlib>
#include <utility>

#include "core/alerts.h"
#include "core/app_globals.h"
#include "core/layout.h"
#include "core/progress.h"
#include "core/stream_stack.h"
#include "document/document_parts.h"
#include "document/element_kind.h"
#include "document/element_record.h"
#include "document/file_handler.h"
#include "document/main_document.h"
#include "platform/failures/failures.h"
#include "platform/resources/resource_strings.h"

namespace {

AttributeHandOverTables* gTables = nullptr;
TMainDocument* gScratch = nullptr;

// Calls `visit` for the element and, for group-like kinds, every member.
template <class Visit>
void ForEachNode(tb::Handle element, Visit&& visit) {
  TTool* tool = ToolOfElement(element);
  if (!tool) {
    if (element) visit(element);
    return;
  }
  tb::Handle h = element;
  tool->ForEachMember(
      &h,
      [](tb::Handle* node, void* data) {
        if (node && *node) (*static_cast<Visit*>(data))(*node);
      },
      &visit);
}

void AlertTableFull() {
  tb::Str255 message;
  tb::GetIndString(message, kMessageListId, kTableFullAlert);
  AlertOk(message);
}

// One table's work: which user entries of the source are used, and the new
// (negated) number of each.
struct TableWork {
  std::int16_t table = 0;
  std::int16_t first = 0;                          // first user entry of the source
  std::vector<std::vector<std::uint8_t>> entries;  // index j - first
  std::vector<bool> used;
  std::int32_t unflagged = 0;
  AttributeHandOverTables::IndexMap map;  // old, -new
};

}  // namespace

namespace {

// The start-up makes the scratch document (the clipboard document). Where
// documents run without it (tools and tests that install the tables alone),
// the hand-over makes a drawing of its own on first need, in no application
// list, freed when the tables are taken out again.
TMainDocument* gOwnScratch = nullptr;

void FreeOwnScratch() {
  if (!gOwnScratch) return;
  TMainDocument* d = std::exchange(gOwnScratch, nullptr);
  d->Free();
}

}  // namespace

AttributeHandOverTables* SetAttributeHandOverTables(AttributeHandOverTables* tables) {
  if (tables != gTables) FreeOwnScratch();
  return std::exchange(gTables, tables);
}

AttributeHandOverTables* AttributeHandOverTablesInstalled() { return gTables; }

TMainDocument* ScratchDrawingDocument() {
  if (gScratch) return gScratch;
  if (auto* d = dynamic_cast<TMainDocument*>(gScratchDocument)) return d;
  if (!gTables) return nullptr;
  if (!gOwnScratch) {
    auto* d = new TMainDocument();
    tb::OnFailure freeIt([d] { d->Free(); });
    d->InitMainDocument(kDrawingDataKind, kDrawingCreator);
    freeIt.Disarm();
    gOwnScratch = d;
  }
  return gOwnScratch;
}

TMainDocument* SetScratchDrawingDocument(TMainDocument* document) {
  return std::exchange(gScratch, document);
}

bool ReadAttributeTables(TMainDocument& document, std::int32_t value, bool flag) {
  if (!gTables || !gTables->HasTables(document)) return false;
  return gTables->ReadTables(document, value, flag);
}

void ClearUserAttributeEntries(TMainDocument& document) {
  if (gTables && gTables->HasTables(document)) gTables->ClearUserEntries(document);
}

void FinishRemapInElements(std::span<const tb::Handle> elements) {
  for (tb::Handle element : elements) {
    ForEachNode(element, [](tb::Handle node) {
      if (TTool* tool = ToolOfElement(node)) {
        tool->MakeAttributeIndexesPositive(node);
        tool->CheckMaterialIndex(node);
      }
    });
  }
}

bool HandOverAttributeTables(TMainDocument& receiving, tb::Handle tables,
                             std::span<const tb::Handle> elements) {
  TMainDocument* scratch = ScratchDrawingDocument();
  const bool usable = gTables && scratch && scratch != &receiving && gTables->HasTables(*scratch) &&
                      gTables->HasTables(receiving);
  bool readWhole = true;
  if (tables && usable) {
    // The progress display stays quiet while the tables are read.
    const bool progress = ProgressSetEnabled(false);
    struct Restore {
      bool on;
      ~Restore() { ProgressSetEnabled(on); }
    } restore{progress};
    tb::Handle copy = tables;
    if (tb::HandToHand(&copy) != tb::kNoErr) tb::Failure(tb::kMemFullErr);
    StreamScope scope(0, 0, kStreamRead, false);
    StreamAttachHandle(copy);
    readWhole = ReadAttributeTables(*scratch, 0, false);
  }
  if (usable && readWhole) {
    std::vector<TableWork> work;
    for (std::int16_t k : kHandOverOrder) {
      TableWork w;
      w.table = k;
      w.first = std::int16_t(gTables->BuiltInCount(*scratch, k) + 1);
      const std::int16_t last = gTables->EntryCount(*scratch, k);
      for (std::int16_t j = w.first; j >= w.first && j <= last; ++j) {
        w.entries.push_back(gTables->GetEntry(*scratch, k, j));
      }
      w.used.assign(w.entries.size(), false);
      w.unflagged = std::int32_t(w.entries.size());
      if (w.unflagged > 0) work.push_back(std::move(w));
    }
    // One pass over the elements and their members flags every used entry
    // of every table; an entry already flagged is not asked again.
    std::int32_t open = 0;
    for (const TableWork& w : work) open += w.unflagged;
    for (std::size_t i = 0; i < elements.size() && open > 0; ++i) {
      ForEachNode(elements[i], [&](tb::Handle node) {
        for (TableWork& w : work) {
          if (w.unflagged == 0) continue;
          for (std::size_t e = 0; e < w.entries.size(); ++e) {
            if (w.used[e]) continue;
            const auto j = std::int16_t(w.first + std::int32_t(e));
            if (gTables->ElementUsesEntry(*scratch, w.table, node, j, w.entries[e].data())) {
              w.used[e] = true;
              --w.unflagged;
              --open;
            }
          }
        }
      });
    }
    bool fullAlerted = false;
    for (TableWork& w : work) {
      bool added = false;
      for (std::size_t e = 0; e < w.entries.size(); ++e) {
        if (!w.used[e]) continue;
        const auto j = std::int16_t(w.first + std::int32_t(e));
        std::vector<std::uint8_t> entry = w.entries[e];
        std::int16_t n = gTables->FindEntry(receiving, w.table, entry.data());
        if (n == 0) {
          if (gTables->IsFull(receiving, w.table)) {
            // A full table cannot take the entry: its users get the first
            // built-in entry rather than no entry at all.
            n = 1;
            if (!fullAlerted) {
              fullAlerted = true;
              AlertTableFull();
            }
          } else {
            gTables->PrepareTransferredEntry(*scratch, w.table, entry.data());
            gTables->AddEntry(receiving, w.table, entry.data());
            n = gTables->EntryCount(receiving, w.table);
            added = true;
          }
        }
        // An entry that keeps its number needs no renumbering: no other
        // entry's old number equals it.
        if (n != j && gTables->ElementsHoldNumbers(receiving, w.table))
          w.map.emplace_back(j, std::int16_t(-n));
      }
      if (added) gTables->EntriesTransferred(*scratch, w.table, receiving);
    }
    // One pass renumbers every use. The new numbers are negative and the old
    // ones positive, so no use is renumbered twice.
    std::erase_if(work, [](const TableWork& w) { return w.map.empty(); });
    for (std::size_t i = 0; i < elements.size() && !work.empty(); ++i) {
      ForEachNode(elements[i], [&](tb::Handle node) {
        for (const TableWork& w : work)
          gTables->RemapEntriesInElement(*scratch, w.table, node, w.map);
      });
    }
  }
  // A handle's tables are the scratch document's only for this call; a
  // handle that could not be read leaves no half of its tables behind.
  if (tables && usable) ClearUserAttributeEntries(*scratch);
  FinishRemapInElements(elements);
  if (receiving.layout) receiving.layout->LayOutUpdateCoordinateDisplay();
  ++DocumentRefreshMarks().palettes;
  return readWhole;
}

void RebindMembersToDocument(tb::Handle element, TMainDocument& document) {
  TToolHandler* handler = document.toolHandler;
  if (!handler) return;
  ForEachNode(element, [&](tb::Handle node) {
    const TTool* tool = ToolOfElement(node);
    ElementRecord* e = ElementHeader(node);
    if (!tool || !e) return;
    if (TTool* own = handler->ToolOfKind(tool->kind)) e->tool = own->GetObjectId();
  });
}
