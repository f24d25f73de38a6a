#include "attributes/attribute_tables.h"

#include <algorithm>
#include <vector>

#include "core/alerts.h"
#include "platform/resources/resource_strings.h"

TAttributeTables::TAttributeTables(TLayOut* owner, const AttributeDocument* doc)
    : colours_(new TColorsHandler),
      weights_(new TLineWeightsHandler),
      heads_(new TLineCapsHandler),
      lineTypes_(new TLineTypesHandler),
      patterns_(new TPixPatsHandler),
      hatches_(new THatchsHandler),
      classes_(new TClassDataManager),
      materials_(new TMaterialsHandler) {
  colours_->Init(owner);
  weights_->Init(owner);
  heads_->Init(owner);
  lineTypes_->Init(owner);
  patterns_->Init(owner);
  hatches_->Init(owner);
  classes_->Init(owner);
  materials_->Init(owner);
  materials_->MaterialsScanLibraryFolder(doc);
}

TAttributeTables::~TAttributeTables() = default;

TAttributesHandler* TAttributeTables::Table(std::int16_t number) {
  switch (number) {
    case kMaterialsTable:
      return materials_.get();
    case kColoursTable:
      return colours_.get();
    case kLineWeightsTable:
      return weights_.get();
    case kLineHeadsTable:
      return heads_.get();
    case kLineTypesTable:
      return lineTypes_.get();
    case kFillPatternsTable:
      return patterns_.get();
    case kHatchesTable:
      return hatches_.get();
    case kElementClassesTable:
      return classes_.get();
    default:
      return nullptr;
  }
}

void TAttributeTables::WriteAttributeTables(const AttributeDocument* doc) {
  colours_->Write(doc);
  weights_->Write(doc);
  heads_->Write(doc);
  lineTypes_->Write(doc);
  patterns_->Write(doc);
  hatches_->Write(doc);
  materials_->Write(doc);
  classes_->Write(doc);
}

bool TAttributeTables::ReadAttributeTables(const AttributeDocument* doc) {
  TAttributesHandler* order[] = {colours_.get(),   weights_.get(),  heads_.get(),
                                 lineTypes_.get(), patterns_.get(), hatches_.get(),
                                 materials_.get(), classes_.get()};
  for (TAttributesHandler* table : order)
    if (!table->Read(doc)) return false;
  return true;
}

void TAttributeTables::ClearUserAttributeEntries() {
  for (std::int16_t k = kMaterialsTable; k <= kElementClassesTable; ++k)
    Table(k)->RemoveUserEntries();
}

std::int16_t TAttributeTables::FindOrAddAttributeEntry(std::int16_t k, const void* entry,
                                                       bool add) {
  TAttributesHandler* table = Table(k);
  if (!table) return 0;
  const std::int16_t found = table->FindEntry(entry);
  if (found != 0 || !add) return found;
  if (table->IsFull()) {
    tb::Str255 message;
    tb::GetIndString(message, kMessageListId, kTableFullMessage);
    AlertOk(message);
    return 0;
  }
  table->AddEntry(entry);
  return table->CountEntries();
}
