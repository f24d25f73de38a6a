#include "platform/framework/edition_sections.h"

#include <algorithm>
#include <map>

namespace fw {
namespace {

std::map<std::string, DesignatorCreator>& Creators() {
  static std::map<std::string, DesignatorCreator> creators;
  return creators;
}

}  // namespace

void RegisterDesignatorCreator(const std::string& className, DesignatorCreator creator) {
  if (creator) {
    Creators()[className] = std::move(creator);
  } else {
    Creators().erase(className);
  }
}

std::unique_ptr<TSectionDesignator> CreateDesignator(const std::string& className) {
  const auto it = Creators().find(className);
  return it == Creators().end() ? nullptr : it->second();
}

std::int32_t TEditionSections::NewSectionIdentifier() {
  for (const auto& s : sections_) lastIdentifier_ = std::max(lastIdentifier_, s->identifier);
  return ++lastIdentifier_;
}

TSection& TEditionSections::AddSection(SectionKind kind, void* record, std::string editionPath,
                                       std::int32_t identifier) {
  auto section = std::make_unique<TSection>();
  section->kind = kind;
  section->record = record;
  section->editionPath = std::move(editionPath);
  section->identifier = identifier != 0 ? identifier : NewSectionIdentifier();
  lastIdentifier_ = std::max(lastIdentifier_, section->identifier);
  sections_.push_back(std::move(section));
  return *sections_.back();
}

TSection* TEditionSections::FindSection(SectionKind kind, std::int32_t identifier) {
  for (const auto& s : sections_)
    if (!s->flagged_ && s->kind == kind && s->identifier == identifier) return s.get();
  return nullptr;
}

std::vector<TSection*> TEditionSections::SectionsOfKind(SectionKind kind) {
  std::vector<TSection*> out;
  for (const auto& s : sections_)
    if (!s->flagged_ && s->kind == kind) out.push_back(s.get());
  return out;
}

void TEditionSections::CloseSection(TSection& section) {
  section.flagged_ = true;
  section.designator.reset();
}

void TEditionSections::PurgeClosedSections() {
  std::erase_if(sections_, [](const auto& s) { return s->flagged_; });
}

TSection* TEditionSections::SectionIteratorNext(Iterator& it) {
  while (it.next < sections_.size()) {
    TSection* s = sections_[it.next++].get();
    if (!s->flagged_) return s;
  }
  return nullptr;
}

}  // namespace fw
