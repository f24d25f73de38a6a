/*
 * Holds the settings record in memory and moves it to and from its file as raw bytes. Reading
 * fills a separate record and hands it over only when the stamp matches and the full length
 * arrived; writing builds a temporary file and renames it into place. Both then pass the open
 * file, standing just after the record, to the installed location functions, so these must be set
 * before the first read or write if the list is to be kept.
 */
#include "core/preferences.h"

#include <utility>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/config_folder.h"

namespace {

// Zeroed first, because the defaults routine leaves layoutReal and memoryResultOverlay untouched.
PreferencesRecord MakeLoadTimeRecord() {
  PreferencesRecord r{};
  InitPreferencesDefaults(&r);
  return r;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

}  // namespace

PreferencesRecord gPreferences = MakeLoadTimeRecord();

void InitPreferencesDefaults(PreferencesRecord* r) {
  r->stamp = kPreferencesStamp;
  r->showTopBar = 1;
  r->showStripB = 0;
  r->showStripC = 0;
  r->showHintBar = 1;
  r->palettesVisible = 1;
  r->unitSuffixes = 1;
  r->returnToTool = 0;
  r->hintWordChoice = 0;
  r->showVertices = 1;
  r->showBounds = 1;
  r->showTooltips = 1;
  r->helpCursor = 0;
  r->autoTile = 1;
  r->hideReferencePlanes = 0;
  r->zoomOption = 0;
  r->scaleDisplayMode = 0;
  r->unused26 = 5;
  r->shiftArrowStep = 10;
  r->optionArrowStep = 50;
  r->libraryOption = 1;
  r->toolOption34 = 1;
  r->roundingRadius = 0.3048006;
  r->toolOption44 = 6;
  r->circleSegments = 36;
  r->arcSegments = 36;
  r->curveSegments = 36;
  r->useWindowColors = 1;
  r->renderBlackAsBlack = 0;
  r->backgroundColor = tb::RGBColor{0, 0, 0};
  r->gridColor = tb::RGBColor{65535, 65535, 65535};
  r->unitSystem = 4;
  r->angleStyle = 0;
  r->coordinateMode = 0;
  r->precision = 4;
  r->fixedPrecision = 1;
  r->floatingStyle = 0;
  r->dimensionSuffix = 0;
  r->controlOption92 = 1;
  r->renderOption = 0;
  r->viewPreferences = ViewPreferenceFlags{0, 0, 0, 0};
  for (FloatingWindowPosition& p : r->floatingWindows) p = {-2, -2};
  // The whole array is cleared, since all its bytes go to the file.
  std::memset(r->lastOpenPath, 0, sizeof r->lastOpenPath);
  r->menuDelayTicks = 12;
}

namespace {
LocationListIO gLocationIO{};
}  // namespace

// Answers the previous pair, so that a caller can put it back.
LocationListIO SetLocationListIO(LocationListIO io) { return std::exchange(gLocationIO, io); }

void ReadLocationList(std::FILE* file) {
  if (gLocationIO.read) gLocationIO.read(file);
}
void WriteLocationList(std::FILE* file) {
  if (gLocationIO.write) gLocationIO.write(file);
}

bool PreferencesFile::Read(PreferencesRecord* record) {
  if (path_.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) {
    // First start: the file is made with the record as it is.
    if (!Write(*record)) return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path_.c_str(), "rb"));
  if (!file) return false;
  PreferencesRecord fresh{};
  InitPreferencesDefaults(&fresh);
  // The stamp is compared with the caller's record, which must therefore hold a valid stamp before
  // the call.
  if (std::fread(&fresh.stamp, 1, 4, file.get()) != 4 || fresh.stamp != record->stamp) {
    return false;
  }
  auto* rest = reinterpret_cast<std::uint8_t*>(&fresh) + 4;
  if (std::fread(rest, 1, sizeof fresh - 4, file.get()) != sizeof fresh - 4) return false;
  *record = fresh;
  // Reached only once the record is taken, so a refused file never touches the location list.
  ReadLocationList(file.get());
  return true;
}

bool PreferencesFile::Write(const PreferencesRecord& record) {
  if (path_.empty()) return false;
  // Written aside and renamed over the old file, so that a failed write
  // never leaves half a file.
  std::string temp = path_.string() + ".XXXXXX";
  // mkstemp replaces the X's within temp itself, so the later rename and unlink use the real name.
  // The file lies in the target's folder, as a rename cannot cross file systems.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // On success the stream owns the descriptor; on failure it must still be closed by hand.
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool ok = std::fwrite(&record, 1, sizeof record, file.get()) == sizeof record;
  if (ok) WriteLocationList(file.get());
  // The stream's buffer goes to the system and then to the disk before the rename lets the new
  // file replace the old one.
  ok = ok && std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
  // release() keeps the deleter from closing the file twice, and fclose comes first in the
  // expression so that it runs even after a failed write.
  ok = (std::fclose(file.release()) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path_.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::filesystem::path PreferencesFilePath() {
  std::filesystem::path folder;
  // The empty path makes PreferencesFile's Read and Write answer false.
  if (tb::EnsureConfigFolder(&folder) != 0) return {};
  return folder / kPreferencesFileName;
}
