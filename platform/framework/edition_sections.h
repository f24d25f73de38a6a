// The sections of a document that takes part in publishing and
// subscribing: each a rectangle published to an edition file, or a
// subscriber reading one. The list keeps the order sections were added in;
// a closed section is flagged and skipped by every walk until the list is
// purged, so that a walk in progress never loses its place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

enum class SectionKind : std::uint8_t { kPublisher = 1, kSubscriber = 2 };

// Names the program's part of a section to the framework (which element,
// in which space). The program registers its kinds by class name, so that
// sections read from a file get theirs.
class TSectionDesignator {
 public:
  virtual ~TSectionDesignator() = default;
  virtual const char* ClassName() const = 0;
  // Takes what another designator of the class names (a section made for
  // the current designator keeps a copy of its own).
  virtual void CopyFrom(const TSectionDesignator& /*other*/) {}
};
using DesignatorCreator = std::function<std::unique_ptr<TSectionDesignator>()>;
void RegisterDesignatorCreator(const std::string& className, DesignatorCreator creator);
// A new designator of the class; null for a class nobody registered.
std::unique_ptr<TSectionDesignator> CreateDesignator(const std::string& className);

struct TSection {
  SectionKind kind = SectionKind::kPublisher;
  std::int32_t identifier = 0;
  void* record = nullptr;  // the program's section record (not owned)
  std::string editionPath;
  // -1 waiting to be read again, 0 idle, 1 read, 2 being read.
  std::int16_t state = 0;
  std::unique_ptr<TSectionDesignator> designator;

  bool IsFlagged() const { return flagged_; }

 private:
  friend class TEditionSections;
  bool flagged_ = false;
};

class TEditionSections {
 public:
  // A number no section of this list had (counting on from the largest).
  std::int32_t NewSectionIdentifier();
  // Adds a section at the end; its identifier is new when given as 0.
  TSection& AddSection(SectionKind kind, void* record, std::string editionPath,
                       std::int32_t identifier = 0);
  // The first open section of the kind with the identifier, or null.
  TSection* FindSection(SectionKind kind, std::int32_t identifier);
  // The open sections of the kind, in the order they were added.
  std::vector<TSection*> SectionsOfKind(SectionKind kind);
  // Flags the section closed; walks skip it from now on.
  void CloseSection(TSection& section);
  // Drops the closed sections (never during a walk).
  void PurgeClosedSections();

  // The walk over the open sections.
  struct Iterator {
    std::size_t next = 0;
  };
  void SectionIteratorInit(Iterator& it) const { it.next = 0; }
  TSection* SectionIteratorNext(Iterator& it);

  std::size_t Count() const { return sections_.size(); }

 private:
  std::vector<std::unique_ptr<TSection>> sections_;
  std::int32_t lastIdentifier_ = 0;
};

}  // namespace fw
