// What the fuzz targets of the drawing document share: the program's units
// started as the program starts them (tools, drawing tools, 3D display,
// attribute tables), a drawing with an element of every kind that exists
// and every part a drawing file holds, and the running of a writer into
// bytes and of a reader over bytes through the stream stack.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"

class TMainDocument;
class TTool;
class TToolHandler;

namespace orbfuzz {

// Opens the program's resource file (under $ORB_RESOURCE_DIR) and starts
// the units that documents use. Call once, after Setup.
void SetUpDrawingUnits();

// A new drawing document, as the application makes one; freed by the
// DocumentScope that holds it.
class DocumentScope {
 public:
  DocumentScope();
  ~DocumentScope();
  DocumentScope(const DocumentScope&) = delete;
  DocumentScope& operator=(const DocumentScope&) = delete;
  TMainDocument& operator*() const { return *document_; }
  TMainDocument* operator->() const { return document_; }

 private:
  TMainDocument* document_ = nullptr;
};

// An element of the tool's kind made the way the kind's own writers make
// it (a group of two lines, a polyline of two figures, a box of the mesh
// kind, two points for the others); none when the kind makes no element.
tb::Handle MakeElementOfKind(TToolHandler& tools, TTool& tool);

// Fills a new document: three layers (one locked with a password), a layer
// configuration, an element of every kind in space 1 (the 3D ones in the
// 3D list) and more in space 3, a plane pair and an axis, depth limits, a
// third universe with its own spaces, an origin and a saved view, two
// entries in each symbol table and user entries in every attribute table.
void BuildEveryPartDrawing(TMainDocument& document);

// The bytes a writer writes: a counting pass, then a writing pass.
Bytes WriteToBytes(const std::function<void(std::int16_t file)>& writer);
// Runs the reader over the bytes from a memory block; answers how many
// bytes it took.
std::int32_t ReadFromBytes(std::span<const std::uint8_t> bytes,
                           const std::function<void(std::int16_t file)>& reader);

}  // namespace orbfuzz
