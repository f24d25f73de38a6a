// The attribute tables bound to the drawing document: every new document
// gets its eight tables (through the document's maker of tables, installed
// at start-up), its drawing context gets five of them, and the document's
// drawing spaces, tool handler and selection answer what the tables and the
// apply-attributes command ask of a drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "attributes/attribute_space.h"
#include "attributes/attribute_tables.h"
#include "attributes/attributes_command.h"
#include "document/update_area.h"
#include "platform/framework/object.h"

class TMainDocument;
class TLayerHandler;
class TLayerG;
class TToolHandler;

// What the apply-attributes command needs of the document, its tool handler
// and its current space.
class TDocumentCommandTarget : public TAttributeCommandTarget {
 public:
  explicit TDocumentCommandTarget(TMainDocument& document) : document_(document) {}

  bool IsSetUp() override;
  CurrentAttributes GetCurrentAttributes() override;
  void SetCurrentAttributes(const CurrentAttributes& attributes) override;
  bool CurrentToolIsText() override;
  // The document's last selected element (its attribute-target element).
  bool HasAttributeTargetElement() override;
  // The Shift state the application recorded from the last event.
  bool ModifierKeyHeld() override;
  TColorsHandler* Colours() override;
  // The selected elements of the current space's 2D list, then of the 3D
  // list, in list order.
  std::vector<tb::Handle> SelectedElements() override;
  tb::Handle CopyElement(tb::Handle element) override;
  void SwapElementContents(tb::Handle element, tb::Handle copy) override;
  void DisposeElementCopy(tb::Handle copy) override;
  void RedrawElements(const std::vector<tb::Handle>& elements) override;
  // The element's kind takes the attribute from the tool handler, where the
  // command has just put it; kinds without the attribute keep theirs.
  void ApplyEditKind(tb::Handle element, std::int16_t editKind,
                     const CurrentAttributes& current) override;
  void TransformSelectionByDialog(bool ask) override;
  void SelectToolById(std::int16_t command) override;
  void MarkPropertiesDirty() override;

 private:
  TMainDocument& document_;
};

// The set that owns a document's tables: the document keeps it (and frees
// it with itself), its eight slots point into it. It also keeps the
// document's current material and material mode, and the command target.
class TDocumentAttributeTables : public fw::TObject {
  ORB_FW_DECLARE_CLASS(TDocumentAttributeTables)
 public:
  TDocumentAttributeTables() = default;
  TDocumentAttributeTables(const TDocumentAttributeTables&) = delete;
  TDocumentAttributeTables& operator=(const TDocumentAttributeTables&) = delete;

  std::unique_ptr<TAttributeTables> tables;
  std::unique_ptr<TDocumentCommandTarget> commandTarget;
  std::int16_t currentMaterial = 1;
  std::uint8_t materialMode = 0;
};

// Installs the maker of tables into the document (every document made from
// then on gets its tables); UninstallDocumentAttributeTables takes it out.
void InstallDocumentAttributeTables();
void UninstallDocumentAttributeTables();

// The document's set and tables, or null when it has none.
TDocumentAttributeTables* DocumentAttributeSet(const TMainDocument& document);
TAttributeTables* DocumentAttributeTables(const TMainDocument& document);
// The document's command target (made with its tables), or null.
TDocumentCommandTarget* DocumentCommandTarget(const TMainDocument& document);

// Chooses the tool of a command in a tool handler. The tool framework
// installs it when its unit starts (the tables sit below it); without one,
// choosing a tool does nothing.
using DocumentToolSelector = void (*)(TToolHandler& handler, std::int16_t command);
DocumentToolSelector SetDocumentToolSelector(DocumentToolSelector selector);

// Gives the selection of the handler's drawing space the current material,
// asking the mapping's options first when `ask` is set. The tool framework
// installs it with the selector; without one, a material choice is only
// kept as the current material.
using DocumentMaterialAssigner = void (*)(TToolHandler& handler, bool ask);
DocumentMaterialAssigner SetDocumentMaterialAssigner(DocumentMaterialAssigner assigner);

// One drawing space of a document as the attribute tables see it. The walk
// over every element covers the whole document (this space's 2D list, the
// other spaces' 2D lists, then the shared 3D list), since the tables and
// their numbering belong to the document; selecting walks this space's 2D
// list and the 3D list.
class TDocumentAttributeSpace : public TAttributeSpace {
 public:
  explicit TDocumentAttributeSpace(TLayerHandler& space);

  bool ForEachElement(const ElementVisitor& visit) override;
  // The symbol definitions of both tables (each kind answers for its
  // members itself).
  bool ForEachNamedEntryElement(const ElementVisitor& visit) override;
  // The element and every element it holds, through its kind.
  bool ForEachElementAndMember(tb::Handle element, const ElementVisitor& visit) override;
  void ForEachVisibleEditableBackward(const ElementVisitor& visit) override;
  bool SetSelected(tb::Handle element, bool selected) override;
  void BeginUpdateArea() override;
  void AddToUpdateArea(tb::Handle element) override;
  void InvalidateUpdateArea() override;
  // The 544-byte class block at the start of the element's extra data.
  bool ReadElementClassBlock(tb::Handle element, ElementClassBlock* block) override;
  // The element's kind tests, replaces and lowers its references: groups,
  // symbol instances, edition and reference frames answer for the elements
  // they hold, and the 3D kinds keep the material and their pen colour in
  // fields of their own. An element without a kind is read as a plain
  // header.
  bool RemapAttributeIndex(tb::Handle element, std::int32_t code, std::int16_t index,
                           const void* entry, std::int16_t newValue) override;
  void LowerAttributeIndices(tb::Handle element, std::int32_t code, std::int16_t above,
                             std::int16_t upTo, std::int16_t count) override;

 private:
  std::vector<TLayerG*> Lists() const;
  std::vector<TLayerG*> AllLists() const;
  TLayerHandler& space_;
  UpdateArea area_;
};
