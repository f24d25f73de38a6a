// The eight attribute tables of a drawing, made and initialised together,
// and the operations over all of them: the attribute block ('HASN' 1: the
// eight table blocks one after the other in the order colours, line
// weights, line heads, line types, fill patterns, hatches, materials,
// element classes), clearing the user entries, and find-or-add by table
// number.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "attributes/class_data_manager.h"
#include "attributes/colors_handler.h"
#include "attributes/hatchs_handler.h"
#include "attributes/materials_handler.h"
#include "attributes/pen_tables.h"
#include "attributes/pixpats_handler.h"

// Table numbers of FindOrAddAttributeEntry.
enum AttributeTableNumber : std::int16_t {
  kMaterialsTable = 0,
  kColoursTable = 1,
  kLineWeightsTable = 2,
  kLineHeadsTable = 3,
  kLineTypesTable = 4,
  kFillPatternsTable = 5,
  kHatchesTable = 6,
  kElementClassesTable = 7,
};

class TAttributeTables {
 public:
  // Makes the tables in the order colours, line weights, line heads, line
  // types, fill patterns, hatches, element classes, materials, each
  // initialised with the owner (may be null); then scans the materials
  // folders for the drawing `doc` names (may be null).
  explicit TAttributeTables(TLayOut* owner, const AttributeDocument* doc = nullptr);
  ~TAttributeTables();
  TAttributeTables(const TAttributeTables&) = delete;
  TAttributeTables& operator=(const TAttributeTables&) = delete;

  TColorsHandler& Colours() { return *colours_; }
  TLineWeightsHandler& LineWeights() { return *weights_; }
  TLineCapsHandler& LineHeads() { return *heads_; }
  TLineTypesHandler& LineTypes() { return *lineTypes_; }
  TPixPatsHandler& FillPatterns() { return *patterns_; }
  THatchsHandler& Hatches() { return *hatches_; }
  TMaterialsHandler& Materials() { return *materials_; }
  TClassDataManager& ElementClasses() { return *classes_; }
  // By table number (see AttributeTableNumber); null for others.
  TAttributesHandler* Table(std::int16_t number);

  // Writes the eight blocks in the block order.
  void WriteAttributeTables(const AttributeDocument* doc);
  // Reads them in the same order. A block that is not understood ends the
  // reading: that table and the ones after it keep what they held, and the
  // answer is false (the caller goes on after the attribute block).
  bool ReadAttributeTables(const AttributeDocument* doc);
  void ClearUserAttributeEntries();
  // The index of an equal entry of table k, or with `add` of the entry
  // added; 0 when there is none, or when the table is full (one alert).
  std::int16_t FindOrAddAttributeEntry(std::int16_t k, const void* entry, bool add);

 private:
  struct Deleter {
    void operator()(fw::TObject* o) const { fw::FreeIfObject(o); }
  };
  template <class T>
  using Owned = std::unique_ptr<T, Deleter>;
  Owned<TColorsHandler> colours_;
  Owned<TLineWeightsHandler> weights_;
  Owned<TLineCapsHandler> heads_;
  Owned<TLineTypesHandler> lineTypes_;
  Owned<TPixPatsHandler> patterns_;
  Owned<THatchsHandler> hatches_;
  Owned<TClassDataManager> classes_;
  Owned<TMaterialsHandler> materials_;
};
