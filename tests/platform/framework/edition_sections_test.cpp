// The section list: identifiers, order, closing during a walk, and
// designators made by registered class.
#include "platform/framework/edition_sections.h"

#include <gtest/gtest.h>

namespace fw {
namespace {

TEST(EditionSections, IdentifiersRunOnAndPublishersKeepTheirOrder) {
  TEditionSections list;
  int a = 0, b = 0, c = 0;
  TSection& first = list.AddSection(SectionKind::kPublisher, &a, "a.oed");
  // The identifier is given here instead of being chosen by the list, as for a section that
  // already had one.
  TSection& read = list.AddSection(SectionKind::kSubscriber, &b, "b.oed", 40);
  TSection& second = list.AddSection(SectionKind::kPublisher, &c, "c.oed");
  EXPECT_EQ(first.identifier, 1);
  EXPECT_EQ(read.identifier, 40);
  // One above the highest so far, 40 + 1, and not 2, the next after the first section's.
  EXPECT_EQ(second.identifier, 41);  // never one a section had
  EXPECT_EQ(list.SectionsOfKind(SectionKind::kPublisher),
            (std::vector<TSection*>{&first, &second}));
  EXPECT_EQ(list.FindSection(SectionKind::kPublisher, 41), &second);
  EXPECT_EQ(list.FindSection(SectionKind::kPublisher, 40), nullptr);  // another kind
  EXPECT_EQ(list.FindSection(SectionKind::kSubscriber, 40), &read);
}

TEST(EditionSections, ClosingDuringAWalkSkipsTheSectionAndKeepsThePlace) {
  TEditionSections list;
  TSection& a = list.AddSection(SectionKind::kPublisher, nullptr, "");
  TSection& b = list.AddSection(SectionKind::kPublisher, nullptr, "");
  TSection& c = list.AddSection(SectionKind::kSubscriber, nullptr, "");
  TEditionSections::Iterator it;
  list.SectionIteratorInit(it);
  EXPECT_EQ(list.SectionIteratorNext(it), &a);
  // The section closed is the one the iterator has just returned, so the iterator's place must
  // survive it.
  list.CloseSection(a);
  list.CloseSection(b);
  // Closing only flags the section, so a and b can still be read until PurgeClosedSections takes
  // them out of the list.
  EXPECT_TRUE(b.IsFlagged());
  EXPECT_EQ(list.SectionIteratorNext(it), &c);
  EXPECT_EQ(list.SectionIteratorNext(it), nullptr);
  EXPECT_EQ(list.FindSection(SectionKind::kPublisher, b.identifier), nullptr);
  list.PurgeClosedSections();
  EXPECT_EQ(list.Count(), 1u);
  // Identifiers of closed sections are not given again.
  EXPECT_EQ(list.NewSectionIdentifier(), 4);
}

class Marker : public TSectionDesignator {
 public:
  const char* ClassName() const override { return "Marker"; }
};

TEST(EditionSections, DesignatorsAreMadeByRegisteredClass) {
  // The registry outlives a single test, so this check holds on a repeated run only because the
  // creator is taken away again at the end.
  EXPECT_EQ(CreateDesignator("Marker"), nullptr);
  RegisterDesignatorCreator("Marker", [] { return std::make_unique<Marker>(); });
  auto d = CreateDesignator("Marker");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->ClassName(), "Marker");
  RegisterDesignatorCreator("Marker", nullptr);
  EXPECT_EQ(CreateDesignator("Marker"), nullptr);
}

}  // namespace
}  // namespace fw
