// Start and shut-down of a toolkit run, "adinit.dat", the last error and the
// progress hooks.
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/cadkit/kit_state.h"

namespace cad {

namespace kit {

State& Get() {
  static State state;
  return state;
}

void ReportDxfProgress(std::int32_t position) {
  auto& hooks = Get().hooks;
  if (hooks.dxfStep) hooks.dxfStep(position);
}

}  // namespace kit

namespace {

// The first line of "adinit.dat": the file's kind and the layout version this
// toolkit reads.
constexpr const char* kInitVersionLine = "orbidraft-cadkit 1";

bool Fail(std::int16_t error, std::string detail) {
  DwgKitSetError(error, std::move(detail));
  return false;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool DwgKitInit(const std::string& initPath) {
  kit::State& st = kit::Get();
  kit::CloseCodePages();
  st = kit::State{};
  std::ifstream in(initPath, std::ios::binary);
  if (!in) return Fail(kKitFileNotFound, initPath);
  std::string line;
  int lineNo = 0;
  bool sawVersion = false;
  auto bad = [&](const char* what) {
    st.codePages.clear();
    st.dimDefaults.clear();
    return Fail(kKitBadInitFile, "\"adinit.dat\" line " + std::to_string(lineNo) + ": " + what);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (!sawVersion) {
      if (line != kInitVersionLine) return bad("not the toolkit's file or not its version");
      sawVersion = true;
      continue;
    }
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "codepage") {
      kit::CodePage cp;
      std::string mb;
      words >> cp.dwgName >> cp.iconvName >> mb;
      if (cp.dwgName.empty() || cp.iconvName.empty())
        return bad("a code page needs its name and converter");
      cp.multiByte = mb == "multibyte";
      st.codePages.push_back(cp);
    } else if (key == "textfont") {
      std::string font;
      words >> font;
      if (font.empty()) return bad("the text font needs a file name");
      st.defaultFontFile = font;
    } else if (key == "dimvar") {
      int code = 0;
      std::string value;
      words >> code;
      std::getline(words, value);
      value = Trim(value);
      if (!words.eof() && words.fail()) return bad("a dimension variable needs a group code");
      if (code <= 0 || code > 369 || value.empty())
        return bad("a dimension variable needs a code and a value");
      st.dimDefaults.push_back({static_cast<std::int16_t>(code), value});
    } else {
      return bad("unknown entry");
    }
  }
  if (!sawVersion) return bad("empty file");
  if (st.codePages.empty()) return bad("no code pages");
  st.started = true;
  st.lastError = kKitNoError;
  st.lastDetail.clear();
  return true;
}

void DwgKitShutdown() {
  kit::CloseCodePages();
  kit::State& st = kit::Get();
  const std::int16_t err = st.lastError;
  std::string detail = st.lastDetail;
  st = kit::State{};
  // The last error outlives the run, so a caller can still show it.
  st.lastError = err;
  st.lastDetail = std::move(detail);
}

bool DwgKitStarted() { return kit::Get().started; }

std::int16_t DwgKitLastError() { return kit::Get().lastError; }

void DwgKitSetError(std::int16_t error, std::string detail) {
  kit::Get().lastError = error;
  kit::Get().lastDetail = std::move(detail);
}

std::string DwgKitErrorText(std::int16_t error) {
  std::string text;
  switch (error) {
    case kKitNoError:
      return "No error.";
    case kKitFileNotFound:
      text = "The file was not found.";
      break;
    case kKitNotDrawingFile:
      text = "The file is not a DXF or DWG file.";
      break;
    case kKitVersionNotSupported:
      text = "The file's version is not supported.";
      break;
    case kKitDamagedFile:
      text = "The file is damaged.";
      break;
    case kKitNoMemory:
      text = "There is not enough memory.";
      break;
    case kKitCannotWrite:
      text = "The file cannot be written.";
      break;
    case kKitDuplicateName:
      text = "A record of that name exists already.";
      break;
    case kKitNoSuchRecord:
      text = "The record does not exist.";
      break;
    case kKitBadInitFile:
      text = "The toolkit's file \"adinit.dat\" is damaged.";
      break;
    case kKitNotStarted:
      text = "The exchange toolkit is not started.";
      break;
    case kKitBadArgument:
      text = "The toolkit was given a record it cannot take.";
      break;
    case kKitUserAbort:
      return "Cancelled.";
    default:
      return "Toolkit error " + std::to_string(error) + ".";
  }
  const kit::State& st = kit::Get();
  if (error == st.lastError && !st.lastDetail.empty()) text += " (" + st.lastDetail + ")";
  return text;
}

void DwgKitSetHooks(KitHooks hooks) { kit::Get().hooks = std::move(hooks); }
void DwgKitSetupReaderA() { kit::Get().dxfReader = true; }
void DwgKitSetupReaderB() { kit::Get().dwgReader = true; }
void DwgKitSetLoadFlag(bool loadEntities) { kit::Get().loadEntities = loadEntities; }

}  // namespace cad
