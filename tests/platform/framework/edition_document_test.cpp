// The edition document: publishing writes the document's formats in order
// through its hook and makes a section only when something was written;
// subscribing reads every format through bounded readers; the idle look
// reads a subscriber again only when its file changed, and a file that
// cannot be read is reported once per change.
#include "platform/framework/edition_document.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fw {
namespace {

// The first character sits in the highest byte, so this value is the same type as the text "ObDr"
// that the tests give to Is() when they read the file back.
constexpr OSType kObDr = 0x4F624472;
constexpr OSType kPict = 0x50494354;

// Carries one string, so a test can tell that a section's copy holds the same content as the
// original while being another object. ClassName must return the same string that SetUp registers
// a creator under.
class Named : public TSectionDesignator {
 public:
  const char* ClassName() const override { return "EditionTestNamed"; }
  // The cast is unchecked, so other must be a Named; no other designator class is used with Doc
  // here.
  void CopyFrom(const TSectionDesignator& other) override {
    name = static_cast<const Named&>(other).name;
  }
  std::string name;
};

// A document whose formats are given per type; it records what it reads.
class Doc : public TEditionDocument {
 public:
  // Looked up by type only, so the order of formats in a written file comes from the base class
  // and not from this map.
  std::map<OSType, std::string> out;
  std::vector<std::pair<OSType, std::string>> read;
  std::vector<std::int16_t> problems;  // the state each problem was reported in
  std::vector<TSection*> added;
  // True makes ReadSectionData set the section's state to 1, the sign that something was made.
  // False leaves the state alone, as when no format is of use.
  bool makeSubscriber = true;
  TSection* selected = nullptr;
  std::vector<TSection*> marked;

  void WriteSectionData(OSType format, TSection&, TEditionWriter& w) override {
    // A type without an entry writes nothing at all. When that holds for every format, PublishTo
    // gives no section and leaves no file.
    const auto it = out.find(format);
    if (it != out.end()) w.Write(it->second.data(), it->second.size());
  }
  void ReadSectionData(OSType format, TSection& section, TEditionReader& r,
                       std::int32_t n) override {
    // Sized to exactly n, the length the base class states for this format, so the first Read must
    // succeed in full and one more byte must be refused.
    std::string bytes(static_cast<std::size_t>(n), '\0');
    EXPECT_TRUE(r.Read(bytes.data(), bytes.size()));
    char extra;
    EXPECT_FALSE(r.Read(&extra, 1));  // never past the format's bytes
    read.emplace_back(format, bytes);
    if (makeSubscriber) section.state = 1;
  }
  void ReportSectionProblem(TSection& section) override {
    // Taken before the base call, so the list keeps the state as it was handed over. For an
    // unreadable file that is 2, although the section is back at 0 once SubscribeTo returns.
    problems.push_back(section.state);
    TEditionDocument::ReportSectionProblem(section);
  }
  void SectionAdded(TSection& section) override { added.push_back(&section); }
  TSection* SelectedSectionObject() override { return selected; }
  void MarkSubscribedLayers(TSection& section) override { marked.push_back(&section); }
};

class EditionDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDesignatorCreator("EditionTestNamed", [] { return std::make_unique<Named>(); });
    // The process number and the test's name keep runs side by side, and the tests of one run, out
    // of each other's files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("edition_doc_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The dialogs set by tests hold references to locals of the test body, so they must be
    // replaced before anything could call them again.
    SetEditionDialogs({});
    RegisterDesignatorCreator("EditionTestNamed", nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Moves the file's time ahead of the clock, so a change shows even when two writes fall within
  // the same step of the file system's time.
  static void Touch(const std::filesystem::path& p, int seconds) {
    std::filesystem::last_write_time(
        p, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  std::filesystem::path dir_;
};

TEST_F(EditionDocumentTest, PublishingWritesTheFormatsInOrderAndMakesASection) {
  Doc d;
  // PICT is listed first on purpose: the file must still come out with ObDr first.
  d.out = {{kPict, "picture"}, {kObDr, "native"}};
  auto named = std::make_unique<Named>();
  named->name = "frame 1";
  d.SetDesignator(std::move(named));
  const auto path = dir_ / "one.oed";
  TSection* s = d.PublishTo(path);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(d.newSection);
  EXPECT_EQ(s->kind, SectionKind::kPublisher);
  EXPECT_EQ(d.added, std::vector<TSection*>{s});
  ASSERT_NE(s->designator, nullptr);
  EXPECT_EQ(static_cast<Named&>(*s->designator).name, "frame 1");  // a copy of its own
  EXPECT_NE(s->designator.get(), d.CurrentDesignator());
  std::vector<EditionFormatData> formats;
  ASSERT_EQ(ReadEditionFile(path.string(), formats), 0);
  ASSERT_EQ(formats.size(), 2u);
  EXPECT_TRUE(formats[0].Is("ObDr"));
  EXPECT_EQ(std::string(formats[0].bytes.begin(), formats[0].bytes.end()), "native");
  EXPECT_TRUE(formats[1].Is("PICT"));

  // A save writes the edition again with what the document holds now.
  d.out[kObDr] = "changed";
  // Answers an error code, 0 for success. The path is not passed again, since the section made by
  // PublishTo remembers it.
  EXPECT_EQ(d.UpdatePublishers(), 0);
  ASSERT_EQ(ReadEditionFile(path.string(), formats), 0);
  EXPECT_EQ(std::string(formats[0].bytes.begin(), formats[0].bytes.end()), "changed");
}

TEST_F(EditionDocumentTest, NothingToPublishOrACancelledDialogLeavesNoSection) {
  Doc d;
  EXPECT_EQ(d.PublishTo(dir_ / "none.oed"), nullptr);
  EXPECT_FALSE(d.newSection);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "none.oed"));
  EXPECT_EQ(d.Sections().Count(), 0u);

  // Now there is something to publish, so only the cancelled dialog can explain the missing
  // section.
  d.out = {{kObDr, "x"}};
  std::string offered;
  // The first member is the publish dialog. It is given a suggested name, here the title "Plan"
  // with " edition" added, and an empty optional means the user cancelled.
  SetEditionDialogs({[&](const std::string& name) -> std::optional<std::filesystem::path> {
                       offered = name;
                       return std::nullopt;
                     },
                     {}});
  d.SetTitle("Plan");
  EXPECT_FALSE(d.PublishSelection());
  EXPECT_EQ(offered, "Plan edition");
  EXPECT_EQ(d.Sections().Count(), 0u);
}

TEST_F(EditionDocumentTest, SubscribingReadsEveryFormatAndTheIdleLookFollowsChanges) {
  Doc publisher;
  publisher.out = {{kObDr, "v1"}, {kPict, "p1"}};
  const auto path = dir_ / "sub.oed";
  ASSERT_NE(publisher.PublishTo(path), nullptr);

  Doc d;
  TSection* s = d.SubscribeTo(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, SectionKind::kSubscriber);
  EXPECT_EQ(s->state, 0);
  // The first format that makes something ends the read.
  ASSERT_EQ(d.read.size(), 1u);
  // The file also holds PICT, but it was never read because ObDr had already set the state to 1.
  EXPECT_EQ(d.read[0], std::make_pair(kObDr, std::string("v1")));

  // Passing true forces the look without waiting for the second to pass; the result counts the
  // subscribers read again.
  EXPECT_EQ(d.CheckSubscribers(true), 0);  // unchanged
  publisher.out[kObDr] = "v2";
  ASSERT_EQ(publisher.UpdatePublishers(), 0);
  // "v1" and "v2" have the same length, so the later file time is what makes the rewrite certain
  // to be noticed.
  Touch(path, 5);
  // Not yet a second since the last look.
  EXPECT_EQ(d.CheckSubscribers(), 0);
  EXPECT_EQ(d.CheckSubscribers(true), 1);
  EXPECT_EQ(d.read.back(), std::make_pair(kObDr, std::string("v2")));
  // The look before this one took note of the new file time, so the same change is not read twice.
  EXPECT_EQ(d.CheckSubscribers(true), 0);
  EXPECT_TRUE(d.problems.empty());
}

TEST_F(EditionDocumentTest, AFileThatCannotBeReadIsReportedOncePerChange) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool makes;
  };
  // The first file is too short to decode. The second decodes well, but its only format makes
  // nothing because makes is false. Both must end in the same report.
  const std::vector<Case> cases = {
      {"damaged file", {'O', 'R', 'B'}, true},
      {"nothing made of it", EncodeEditionFile({MakeEditionFormat("ObDr", {1, 2})}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir_ / "bad.oed";
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
      std::fclose(f);
    }
    Doc d;
    d.makeSubscriber = c.makes;
    TSection* s = d.SubscribeTo(path);
    ASSERT_NE(s, nullptr);  // the base keeps the section; the program's may close it
    EXPECT_EQ(d.problems, std::vector<std::int16_t>{2});
    EXPECT_EQ(s->state, 0);
    EXPECT_EQ(d.CheckSubscribers(true), 0);
    EXPECT_EQ(d.problems.size(), 1u);
    // Only the time moves and the bytes stay bad, so the second report shows that a changed time
    // alone is enough. The failed read still counts as 1.
    Touch(path, 5);
    EXPECT_EQ(d.CheckSubscribers(true), 1);
    EXPECT_EQ(d.problems.size(), 2u);
  }
}

TEST_F(EditionDocumentTest, TheSubscribeDialogsExtraBoxMarksTheSelectedSection) {
  Doc publisher;
  publisher.out = {{kObDr, "v"}};
  const auto path = dir_ / "marks.oed";
  ASSERT_NE(publisher.PublishTo(path), nullptr);
  Doc d;
  // This reference is used in all three rounds while each SubscribeToEdition adds a section, so
  // the list must not move its sections when it grows.
  TSection& frame = d.Sections().AddSection(SectionKind::kPublisher, nullptr, "");
  struct Case {
    bool checked;
    TSection* selected;
    std::size_t marks;
  };
  for (const Case& c :
       std::vector<Case>{{false, &frame, 0}, {true, nullptr, 0}, {true, &frame, 1}}) {
    d.marked.clear();
    d.selected = c.selected;
    // Set anew in each round because the dialog holds c by reference, and c ends with its round.
    SetEditionDialogs(
        {{}, [&](const std::function<void()>& layersOnly) -> std::optional<std::filesystem::path> {
           // The box acts only with one section selected; dimmed otherwise.
           EXPECT_EQ(static_cast<bool>(layersOnly), c.selected != nullptr);
           // An empty std::function throws when called, so it is tested first. Calling it is what
           // leads to MarkSubscribedLayers for the selected section.
           if (c.checked && layersOnly) layersOnly();
           return path;
         }});
    EXPECT_NE(d.SubscribeToEdition(), nullptr);
    EXPECT_EQ(d.marked.size(), c.marks);
  }
  SetEditionDialogs({{}, [](const std::function<void()>&) -> std::optional<std::filesystem::path> {
                       return std::nullopt;
                     }});
  const std::size_t before = d.Sections().Count();
  EXPECT_EQ(d.SubscribeToEdition(), nullptr);
  EXPECT_EQ(d.Sections().Count(), before);
}

}  // namespace
}  // namespace fw
