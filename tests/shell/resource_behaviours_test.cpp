// The application attaches the behaviour lists of its own resource file at
// start-up, and only those.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/framework/cmd_key_behaviors.h"
#include "platform/framework/handler_behavior.h"
#include "platform/resources/res_file_format.h"
#include "platform/resources/resource_manager.h"
#include "shell/application.h"

namespace {

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// One record of a behaviour list.
void Record(std::vector<std::uint8_t>& out, const std::string& cls, fw::IDType sig, fw::IDType id,
            const std::vector<std::uint8_t>& fields) {
  out.push_back(static_cast<std::uint8_t>(cls.size()));
  out.insert(out.end(), cls.begin(), cls.end());
  if (out.size() % 2) out.push_back(0);
  Put32(out, sig);
  Put32(out, id);
  out.push_back(static_cast<std::uint8_t>(fields.size() >> 8));
  out.push_back(static_cast<std::uint8_t>(fields.size()));
  out.insert(out.end(), fields.begin(), fields.end());
  if (out.size() % 2) out.push_back(0);
}

std::string WriteResFile(const std::string& name, std::vector<tb::ResourceRecord> records) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()))).string();
  const std::vector<std::uint8_t> bytes = tb::BuildResourceFile(records);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<fw::IDType> BehaviourIds(const fw::TEventHandler& h) {
  std::vector<fw::IDType> ids;
  for (fw::TBehavior* b = h.GetFirstBehavior(); b; b = b->GetNextBehavior()) {
    ids.push_back(b->GetIdentifier());
  }
  return ids;
}

const tb::ResType kBHVR = tb::MakeResType("BHVR");

TEST(ResourceBehaviours, OnlyTheCurrentFilesListsAreAttached) {
  // Below: another file with a handler list; on top (current): two lists.
  std::vector<std::uint8_t> otherList = {0, 1, 0, 1};
  Record(otherList, "", fw::kHandlerSignature, fw::MakeID("othr"), {0, 0, 0, 2, 0, 2, 0, 0});
  std::vector<std::uint8_t> ownA = {0, 1, 0, 2};
  Record(ownA, "TBroadcastCmdKey", 0, fw::MakeID("bcst"), {});
  Record(ownA, "", fw::kCmdKeySignature, fw::MakeID("ckey"), {'o', 0});
  std::vector<std::uint8_t> ownB = {0, 1, 0, 0};
  const std::string otherPath = WriteResFile("other-bhvr", {{kBHVR, 300, 0, "", otherList}});
  const std::string ownPath =
      WriteResFile("own-bhvr", {{kBHVR, 301, 0, "", ownA}, {kBHVR, 302, 0, "", ownB}});
  const tb::ResFileRef other = tb::OpenResFile(otherPath);
  const tb::ResFileRef own = tb::OpenResFile(ownPath);
  ASSERT_NE(other, tb::kNoResFile);
  ASSERT_NE(own, tb::kNoResFile);
  {
    TVRelApp app;
    app.InstallResourceBehaviours(tb::FourCC("QBDa"), tb::FourCC("Qubr"));
    EXPECT_EQ(BehaviourIds(app), (std::vector<fw::IDType>{fw::MakeID("bcst"), fw::MakeID("ckey")}));
    EXPECT_EQ(app.GetMainFileType(), tb::FourCC("QBDa"));
    EXPECT_EQ(tb::CurResFile(), own);
  }
  tb::CloseResFile(own);
  tb::CloseResFile(other);
  std::filesystem::remove(otherPath);
  std::filesystem::remove(ownPath);
}

TEST(ResourceBehaviours, ADamagedListAttachesNothingOfIt) {
  std::vector<std::uint8_t> damaged = {0, 1, 0, 2};  // two announced, one there
  Record(damaged, "", fw::kCmdKeySignature, fw::MakeID("ckey"), {'o', 0});
  const std::string path = WriteResFile("damaged-bhvr", {{kBHVR, 301, 0, "", damaged}});
  const tb::ResFileRef ref = tb::OpenResFile(path);
  ASSERT_NE(ref, tb::kNoResFile);
  {
    TVRelApp app;
    EXPECT_THROW(app.InstallResourceBehaviours(tb::FourCC("QBDa"), tb::FourCC("Qubr")),
                 tb::FailureError);
    EXPECT_TRUE(BehaviourIds(app).empty());
  }
  tb::CloseResFile(ref);
  std::filesystem::remove(path);
}

}  // namespace
