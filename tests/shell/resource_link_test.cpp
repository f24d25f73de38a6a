// The resource link edits the program's own resource file through
// inter-program events and writes it back.
#include "shell/resource_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/memory/memory.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"
#include "shell/resource_types.h"

namespace {

const tb::ResType kTEXT = tb::MakeResType("TEXT");

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class ResourceLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ =
        (std::filesystem::temp_directory_path() / ("link-" + std::to_string(::getpid()))).string();
    const std::vector<tb::ResourceRecord> records = {{kTEXT, 200, 0, "old", Bytes("two hundred")},
                                                     {kTEXT, 201, 0, "", Bytes("201")}};
    // The program's file below ('aedt' 128), the edited one on top.
    const std::string folder =
        std::getenv("ORB_RESOURCE_DIR") ? tb::ResourceDirectory() : ORB_BUILD_DIR "/resources";
    programPath_ = folder + "/" + tb::kApplicationResFileName;
    programRef_ = tb::OpenResFile(programPath_);
    ASSERT_NE(programRef_, tb::kNoResFile);
    const std::vector<std::uint8_t> bytes = tb::BuildResourceFile(records);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ref_ = tb::OpenResFile(path_);
    ASSERT_NE(ref_, tb::kNoResFile);
    app_.IApplication(0, 0);
    app_.AddBehavior(new TVlLibLink());
  }
  void TearDown() override {
    if (ref_ != tb::kNoResFile) tb::CloseResFile(ref_);
    if (programRef_ != tb::kNoResFile) tb::CloseResFile(programRef_);
    std::filesystem::remove(path_);
  }

  static tb::AppleEvent Event(const char (&type)[5], std::int16_t id) {
    tb::AppleEvent e(fw::MakeID("VREL"), fw::MakeID("rsrc"));
    e.PutParam(keyLinkType, typeLinkResType, type, 4);
    PutShort(e, keyLinkId, id);
    return e;
  }
  static void PutShort(tb::AppleEvent& e, tb::AEKeyword k, std::int16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8),
                               static_cast<std::uint8_t>(v)};
    e.PutParam(k, typeShortInteger, b, 2);
  }
  static std::int16_t Errn(const tb::AppleEvent& reply) {
    std::uint8_t b[2] = {0x7F, 0x7F};
    if (reply.GetParamPtr(keyErrorNumber, typeShortInteger, b, 2, nullptr)) return 0x7F7F;
    return static_cast<std::int16_t>((b[0] << 8) | b[1]);
  }
  std::string Text(std::int16_t id) {
    tb::Handle h = tb::Get1Resource(kTEXT, id);
    if (!h) return "<none>";
    const std::span<std::uint8_t> b = tb::Bytes(h);
    return std::string(b.begin(), b.end());
  }
  std::string Name(std::int16_t id) {
    tb::Handle h = tb::Get1Resource(kTEXT, id);
    tb::Str255 name;
    tb::GetResInfo(h, nullptr, nullptr, &name);
    return name.Str();
  }

  std::string path_;
  std::string programPath_;
  tb::ResFileRef ref_ = tb::kNoResFile;
  tb::ResFileRef programRef_ = tb::kNoResFile;
  fw::TApplication app_;
};

TEST_F(ResourceLinkTest, EachCommandChangesTheFileAsAsked) {
  struct Case {
    const char* what;
    fw::CommandNumber command;
    std::int16_t id;
    std::string data;  // "-" for no 'DATA'
    bool attributes;
    std::int16_t errn;  // 0x7F7F: no 'errn'
    std::int16_t checkId;
    std::string checkText;
  } cases[] = {
      {"nothing", cLinkNothing, 200, "-", false, 0x7F7F, 200, "two hundred"},
      {"add", cLinkAddResource, 300, "three", true, 0, 300, "three"},
      {"add without ATTR", cLinkAddResource, 301, "x", false, 0, 301, "x"},
      {"add empty data", cLinkAddResource, 302, "", false, 0, 302, "<none>"},
      {"replace", cLinkReplaceResource, 201, "new 201", false, 0, 201, "new 201"},
      {"replace a missing one", cLinkReplaceResource, 999, "z", false, tb::kResNotFound, 999,
       "<none>"},
      {"remove", cLinkRemoveResource, 301, "-", false, 0, 301, "<none>"},
      {"remove a missing one", cLinkRemoveResource, 998, "-", false, tb::kResNotFound, 200,
       "two hundred"},
  };
  for (const Case& c : cases) {
    tb::AppleEvent e = Event("TEXT", c.id);
    if (c.data != "-") e.PutParam(keyLinkData, typeLinkData, c.data.data(), c.data.size());
    if (c.attributes) PutShort(e, keyLinkAttributes, tb::kResPurgeable);
    tb::AppleEvent reply;
    EXPECT_TRUE(app_.HandleAppleEvent(c.command, e, reply)) << c.what;
    EXPECT_EQ(Errn(reply), c.errn) << c.what;
    EXPECT_EQ(Text(c.checkId), c.checkText) << c.what;
  }
  EXPECT_EQ(tb::GetResAttrs(tb::Get1Resource(kTEXT, 300)) & tb::kResPurgeable, tb::kResPurgeable);

  // Id and name.
  tb::AppleEvent e = Event("TEXT", 200);
  PutShort(e, keyLinkNewId, 210);
  e.PutParam(keyLinkNewName, typeText, "renamed", 7);
  tb::AppleEvent reply;
  app_.HandleAppleEvent(cLinkChangeIdAndName, e, reply);
  EXPECT_EQ(Errn(reply), 0);
  EXPECT_EQ(Text(200), "<none>");
  EXPECT_EQ(Text(210), "two hundred");
  EXPECT_EQ(Name(210), "renamed");

  // Written and reopened, the file shows the changes.
  tb::AppleEvent write(fw::MakeID("VREL"), fw::MakeID("rsrh")), writeReply;
  EXPECT_EQ(DispatchAppleEvent(app_, write, writeReply), 0) << "needs 'aedt' 128 in the chain";
  tb::CloseResFile(ref_);
  ref_ = tb::OpenResFile(path_);
  ASSERT_NE(ref_, tb::kNoResFile);
  EXPECT_EQ(Text(210), "two hundred");
  EXPECT_EQ(Name(210), "renamed");
  EXPECT_EQ(Text(201), "new 201");
  EXPECT_EQ(Text(300), "three");
  EXPECT_EQ(Text(301), "<none>");
  EXPECT_EQ(tb::GetResAttrs(tb::Get1Resource(kTEXT, 300)) & tb::kResPurgeable, tb::kResPurgeable);
}

// The running program turns its resources into host byte order as they load
// ('aedt' among them); the event table reads the same either way.
TEST_F(ResourceLinkTest, TheEventTableReadsTheSameWithTheProgramsByteOrderTurn) {
  for (const bool turned : {false, true}) {
    if (turned) InstallProgramResourceTypes();
    // Opened again, so that 'aedt' 128 loads under this case's turn.
    tb::CloseResFile(programRef_);
    programRef_ = tb::OpenResFile(programPath_);
    ASSERT_NE(programRef_, tb::kNoResFile);
    EXPECT_EQ(AppleEventCommand(fw::MakeID("VREL"), fw::MakeID("rsrh")), cLinkWriteFile) << turned;
    EXPECT_EQ(AppleEventCommand(fw::MakeID("VREL"), fw::MakeID("rsrc")), cLinkNothing) << turned;
    EXPECT_EQ(AppleEventCommand(fw::MakeID("VREL"), fw::MakeID("zzzz")), 0) << turned;
  }
  for (const tb::ResType type : kProgramResourceTypes) tb::RemoveResourceFlipper(type);
}

TEST_F(ResourceLinkTest, BadRequestsAreRefused) {
  // A missing required parameter raises the event error.
  tb::AppleEvent noId(fw::MakeID("VREL"), fw::MakeID("rsrd"));
  noId.PutParam(keyLinkType, typeLinkResType, "TEXT", 4);
  tb::AppleEvent reply;
  EXPECT_THROW(app_.HandleAppleEvent(cLinkAddResource, noId, reply), tb::FailureError);
  // Other commands pass on (nobody else handles them).
  EXPECT_FALSE(app_.HandleAppleEvent(996, noId, reply));
  // Replace data over 16 MB: -108 and nothing changed.
  std::vector<std::uint8_t> big(kMaxLinkDataSize + 1, 'b');
  tb::AppleEvent e = Event("TEXT", 201);
  ASSERT_EQ(e.PutParam(keyLinkData, typeLinkData, big.data(), kMaxLinkDataSize), 0);
  // Past the event's own limit the parameter is never stored.
  EXPECT_EQ(e.PutParam(keyLinkData, typeLinkData, big.data(), big.size()), tb::errAEParamTooLarge);
}

TEST_F(ResourceLinkTest, AReadOnlyFileAnswersWritePermission) {
  ::chmod(path_.c_str(), 0444);
  tb::AppleEvent e = Event("TEXT", 201);
  e.PutParam(keyLinkData, typeLinkData, "zz", 2);
  tb::AppleEvent reply;
  app_.HandleAppleEvent(cLinkReplaceResource, e, reply);
  EXPECT_EQ(Errn(reply), tb::kWrPermErr);
  EXPECT_EQ(Text(201), "201");
  // Writing raises it.
  tb::AppleEvent write(fw::MakeID("VREL"), fw::MakeID("rsrh")), writeReply;
  try {
    app_.HandleAppleEvent(cLinkWriteFile, write, writeReply);
    ADD_FAILURE() << "a read-only file was written";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kWrPermErr);
  }
  ::chmod(path_.c_str(), 0644);
}

TEST(AppleEventModel, FlattenedEventsRoundTripAndDamageIsRefusedWhole) {
  tb::AppleEvent e(1, 2);
  e.PutParam(fw::MakeID("abcd"), fw::MakeID("TEXT"), "hi", 2);
  e.PutParam(fw::MakeID("efgh"), fw::MakeID("shor"), "\x01\x02", 2);
  const std::vector<std::uint8_t> flat = e.Flatten();
  tb::AppleEvent back;
  ASSERT_EQ(tb::AppleEvent::Unflatten(flat, &back), 0);
  EXPECT_EQ(back.Flatten(), flat);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::int16_t err;
  } cases[] = {
      {"cut short", std::vector<std::uint8_t>(flat.begin(), flat.end() - 1), tb::errAECorruptData},
      {"bytes left over",
       [&] {
         auto v = flat;
         v.push_back(0);
         return v;
       }(),
       tb::errAECorruptData},
      {"parameter over 16 MB",
       {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 'a', 'b', 'c', 'd', 'T', 'E', 'X', 'T', 0x01, 0, 0, 1},
       tb::errAEParamTooLarge},
      {"too many parameters", {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 1, 0}, tb::errAEParamTooLarge},
  };
  for (const Case& c : cases) {
    tb::AppleEvent out(7, 7);
    EXPECT_EQ(tb::AppleEvent::Unflatten(c.bytes, &out), c.err) << c.what;
    EXPECT_EQ(out.EventClass(), 7u) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(ResourceLinkTest, EventsComeThroughTheHandOverSocketAndDamageIsAnsweredNotRun) {
  // Add 'TEXT' 400 through the socket's request work, then a damaged event.
  tb::AppleEvent add(fw::MakeID("VREL"), fw::MakeID("rsrd"));
  add.PutParam(keyLinkType, typeLinkResType, "TEXT", 4);
  PutShort(add, keyLinkId, 400);
  add.PutParam(keyLinkData, typeLinkData, "four", 4);
  tb::AppleEvent reply;
  ASSERT_EQ(tb::AppleEvent::Unflatten(AnswerFlattenedAppleEvent(add.Flatten()), &reply), 0);
  EXPECT_EQ(Errn(reply), 0);
  EXPECT_EQ(Text(400), "four");

  std::vector<std::uint8_t> damaged = add.Flatten();
  damaged.pop_back();
  ASSERT_EQ(tb::AppleEvent::Unflatten(AnswerFlattenedAppleEvent(damaged), &reply), 0);
  EXPECT_EQ(Errn(reply), tb::errAECorruptData);

  tb::AppleEvent unknown(fw::MakeID("VREL"), fw::MakeID("zzzz"));
  ASSERT_EQ(tb::AppleEvent::Unflatten(AnswerFlattenedAppleEvent(unknown.Flatten()), &reply), 0);
  EXPECT_EQ(Errn(reply), tb::errAEEventNotHandled);
}

}  // namespace
