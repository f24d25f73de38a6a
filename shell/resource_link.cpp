/*
 * Carries an inter-program event from its flattened bytes to a change in the application's
 * resource file, and a flattened reply back. The event's class and id are looked up in a table
 * resource to get a command number; the application then offers the command to its behaviours,
 * where TVlLibLink takes its own range and runs one handler with the program's file current.
 * Errors travel two ways: a handler writes a code into the reply itself, or it raises a failure
 * that DispatchAppleEvent turns into a code. Numbers in parameters and replies are high byte
 * first.
 */
#include "shell/resource_link.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/framework/application.h"
#include "platform/memory/memory.h"
#include "platform/resources/resource_flippers.h"
#include "platform/resources/resource_manager.h"
#include "platform/win32/handover.h"

ORB_FW_DEFINE_CLASS(TVlLibLink, fw::TBehavior)

namespace {

// A parameter of exactly `size` bytes; a missing or unreadable one raises
// the event error.
std::vector<std::uint8_t> FixedParam(const tb::AppleEvent& event, tb::AEKeyword keyword,
                                     tb::DescType type, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t actual = 0;
  const std::int16_t err = event.GetParamPtr(keyword, type, bytes.data(), size, &actual);
  if (err) tb::Failure(err);
  // The size must match exactly, longer as well as shorter being refused, so that ShortParam and
  // TypeParam can index the bytes without a check of their own.
  if (actual != size) tb::Failure(tb::errAECoercionFail);
  return bytes;
}

std::int16_t ShortParam(const tb::AppleEvent& event, tb::AEKeyword keyword) {
  const std::vector<std::uint8_t> b = FixedParam(event, keyword, typeShortInteger, 2);
  // High byte first whatever the host's order: FF 94 gives 0xFF94, which the cast turns into -108.
  return static_cast<std::int16_t>((b[0] << 8) | b[1]);
}

tb::ResType TypeParam(const tb::AppleEvent& event) {
  const std::vector<std::uint8_t> b = FixedParam(event, keyLinkType, typeLinkResType, 4);
  return (tb::ResType(b[0]) << 24) | (tb::ResType(b[1]) << 16) | (tb::ResType(b[2]) << 8) | b[3];
}

// Copies nothing, so a handler can refuse the data or make room for it before fetching it.
std::size_t DataSize(const tb::AppleEvent& event) {
  tb::DescType type = 0;
  std::size_t size = 0;
  if (const std::int16_t err = event.GetParamSize(keyLinkData, &type, &size)) tb::Failure(err);
  if (type != typeLinkData) tb::Failure(tb::errAECoercionFail);
  return size;
}

void PutErrn(tb::AppleEvent& reply, std::int16_t code) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(static_cast<std::uint16_t>(code) >> 8),
                             static_cast<std::uint8_t>(code)};
  reply.PutParam(keyErrorNumber, typeShortInteger, b, 2);
}

// ResError tells of the latest resource call, so this has to follow directly on the call it
// checks.
void FailIfResError() {
  if (const std::int16_t err = tb::ResError()) tb::Failure(err);
}

// Without an application this answers kNoResFile, which DoAppleEvent raises as a failure.
tb::ResFileRef LinkedFile() {
  fw::TApplication* app = fw::GetApplication();
  return app ? app->GetAppResFile() : tb::kNoResFile;
}

void AddResource(const tb::AppleEvent& event, tb::AppleEvent& reply) {
  const tb::ResType type = TypeParam(event);
  const tb::ResID id = ShortParam(event, keyLinkId);
  // The attributes are optional: only "not found" is taken as left out, while a parameter of the
  // wrong size or type still fails the whole event.
  bool hasAttributes = true;
  std::int16_t attributes = 0;
  try {
    attributes = ShortParam(event, keyLinkAttributes);
  } catch (const tb::FailureError& f) {
    if (f.code() != tb::errAEDescNotFound) throw;
    hasAttributes = false;
  }
  const std::size_t size = DataSize(event);
  // Empty data adds no resource, yet the reply still carries code 0.
  if (size > 0) {
    tb::Handle h = tb::NewHandle(static_cast<tb::Size>(size));
    if (!h) tb::Failure(tb::kMemFullErr);
    bool added = false;
    try {
      event.GetParamPtr(keyLinkData, typeLinkData, tb::Deref(h), size, nullptr);
      tb::AddResource(h, type, id, "");
      FailIfResError();
      added = true;
      if (hasAttributes) {
        tb::SetResAttrs(h, static_cast<tb::ResAttributes>(attributes));
        FailIfResError();
      }
      tb::ChangedResource(h);
      FailIfResError();
    } catch (...) {
      // Once added, the block belongs to the resource file, so it must be taken out of there
      // before it is disposed of; otherwise the file would keep a handle to freed memory.
      if (added) tb::RemoveResource(h);
      tb::DisposeHandle(h);
      throw;
    }
  }
  PutErrn(reply, 0);
}

void ReplaceResource(const tb::AppleEvent& event, tb::AppleEvent& reply) {
  const tb::ResType type = TypeParam(event);
  const tb::ResID id = ShortParam(event, keyLinkId);
  const std::size_t size = DataSize(event);
  // Data over the limit is refused before anything is touched.
  if (size > kMaxLinkDataSize) {
    PutErrn(reply, tb::kMemFullErr);
    return;
  }
  tb::Handle h = tb::Get1Resource(type, id);
  std::int16_t code = tb::ResError();
  if (code == 0) {
    // The file must take the change before the block is altered.
    tb::ChangedResource(h);
    code = tb::ResError();
    if (code == 0) {
      tb::SetHandleSize(h, static_cast<tb::Size>(size));
      if (tb::GetHandleSize(h) != static_cast<tb::Size>(size)) tb::Failure(tb::kMemFullErr);
      // The handle is dereferenced only after the resize, because resizing may move the block.
      event.GetParamPtr(keyLinkData, typeLinkData, tb::Deref(h), size, nullptr);
    }
  }
  PutErrn(reply, code);
}

void RemoveResource(const tb::AppleEvent& event, tb::AppleEvent& reply) {
  const tb::ResType type = TypeParam(event);
  const tb::ResID id = ShortParam(event, keyLinkId);
  tb::Handle h;
  {
    // The resource is only to be dropped, so its data need not be loaded; the scope ends before
    // the removal so that loading is off for this lookup alone.
    tb::ResLoadScope noLoad(false);
    h = tb::Get1Resource(type, id);
  }
  std::int16_t code = tb::ResError();
  if (code == 0) {
    tb::RemoveResource(h);
    code = tb::ResError();
    // Removal hands the block to the caller, who must free it. After a failed removal the file
    // still owns it, so it is left alone.
    if (code == 0) tb::DisposeHandle(h);
  }
  PutErrn(reply, code);
}

void ChangeIdAndName(const tb::AppleEvent& event, tb::AppleEvent& reply) {
  const tb::ResType type = TypeParam(event);
  const tb::ResID id = ShortParam(event, keyLinkId);
  const tb::ResID newId = ShortParam(event, keyLinkNewId);
  char name[255];
  std::size_t actual = 0;
  if (const std::int16_t err = event.GetParamPtr(keyLinkNewName, typeText, name, 255, &actual))
    tb::Failure(err);
  // The reported length may exceed the buffer, so it is capped: 300 gives a name of 255
  // characters, the longest a resource name can be.
  const std::string newName(name, std::min<std::size_t>(actual, 255));
  tb::Handle h;
  {
    tb::ResLoadScope noLoad(false);
    h = tb::Get1Resource(type, id);
  }
  std::int16_t code = tb::ResError();
  if (code == 0) {
    tb::SetResInfo(h, newId, newName);
    code = tb::ResError();
  }
  PutErrn(reply, code);
}

}  // namespace

bool TVlLibLink::DoAppleEvent(fw::CommandNumber command, const tb::AppleEvent& event,
                              tb::AppleEvent& reply) {
  // The test relies on the six command numbers being consecutive; a new one outside 990 to 995
  // would pass to the base class.
  if (command < cLinkNothing || command > cLinkWriteFile) {
    return TBehavior::DoAppleEvent(command, event, reply);
  }
  // Answered before the file is looked up, so it succeeds even when no resource file is open.
  if (command == cLinkNothing) return true;
  const tb::ResFileRef file = LinkedFile();
  if (file == tb::kNoResFile) tb::Failure(tb::kResFNotFound);
  // The program's file is current for the resource calls; the one before
  // comes back afterwards, also after a failure.
  tb::ResFileScope use(file);
  FailIfResError();
  switch (command) {
    case cLinkAddResource:
      AddResource(event, reply);
      break;
    case cLinkReplaceResource:
      ReplaceResource(event, reply);
      break;
    case cLinkRemoveResource:
      RemoveResource(event, reply);
      break;
    case cLinkChangeIdAndName:
      ChangeIdAndName(event, reply);
      break;
    case cLinkWriteFile:
      tb::UpdateResFile(file);
      FailIfResError();
      break;
    default:
      break;
  }
  return true;
}

fw::CommandNumber AppleEventCommand(std::uint32_t eventClass, std::uint32_t eventId) {
  const tb::ResType type = tb::MakeResType("aedt");
  tb::Handle h = tb::GetResource(type, 128);
  if (!h) return 0;
  // The running program turns 'aedt' into host byte order as it loads it; the
  // table is read from a copy turned back into the file's order.
  const std::span<std::uint8_t> loaded = tb::Bytes(h);
  std::vector<std::uint8_t> b(loaded.begin(), loaded.end());
  tb::FlipResourceData(type, b, tb::FlipDirection::kToFile);
  if (b.size() < 2) return 0;
  const std::size_t count = (std::size_t(b[0]) << 8) | b[1];
  const auto u32 = [&](std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
  };
  // Entries of 12 bytes (class, id, command) follow the 2-byte count. An entry must lie wholly
  // inside the data: with 26 bytes and a count of 3, only the two at offsets 2 and 14 are read.
  // The first match wins.
  for (std::size_t i = 0; i < count && 2 + 12 * (i + 1) <= b.size(); ++i) {
    const std::size_t at = 2 + 12 * i;
    if (u32(at) == eventClass && u32(at + 4) == eventId) {
      return static_cast<fw::CommandNumber>(u32(at + 8));
    }
  }
  return 0;
}

// The result and the reply's code can differ: a handler that writes its own error code and returns
// normally gives result 0 here, with the error only in the reply.
std::int16_t DispatchAppleEvent(fw::TApplication& app, const tb::AppleEvent& event,
                                tb::AppleEvent& reply) {
  std::int16_t result = 0;
  const tb::ResFileRef before = tb::CurResFile();
  try {
    const fw::CommandNumber command = AppleEventCommand(event.EventClass(), event.EventId());
    if (command == 0 || !app.HandleAppleEvent(command, event, reply)) {
      result = tb::errAEEventNotHandled;
    }
  } catch (const tb::FailureError& f) {
    result = f.code();
  }
  // Reached after a caught failure too, so the caller finds its own resource file current again.
  tb::UseResFile(before);
  if (result != 0 && !reply.HasParam(keyErrorNumber)) PutErrn(reply, result);
  return result;
}

std::vector<std::uint8_t> AnswerFlattenedAppleEvent(const std::vector<std::uint8_t>& bytes) {
  tb::AppleEvent event;
  tb::AppleEvent reply;
  std::int16_t err = tb::AppleEvent::Unflatten(bytes, &event);
  if (err == 0) {
    reply = tb::AppleEvent(event.EventClass(), event.EventId());
    fw::TApplication* app = fw::GetApplication();
    err = app ? DispatchAppleEvent(*app, event, reply) : tb::errAEEventNotHandled;
  }
  // Covers bytes that could not be unpacked, where the reply has no class or id of its own, and a
  // missing application; DispatchAppleEvent has already filled in its own errors.
  if (err != 0 && !reply.HasParam(keyErrorNumber)) PutErrn(reply, err);
  return reply.Flatten();
}

void InstallAppleEventHandOver() { w32::SetHandOverEventHandler(AnswerFlattenedAppleEvent); }
