// The preferences record: the user's application-wide settings, one global
// record of 530 bytes that every subsystem reads directly, and the file
// "Orbidraft Pref 2" it is kept in (the record, then the location list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/quickdraw/qd_types.h"

inline constexpr std::uint32_t kPreferencesStamp = 0x56342E37;
inline constexpr const char* kPreferencesFileName = "Orbidraft Pref 2";

#pragma pack(push, 1)
struct FloatingWindowPosition {
  std::int32_t top;
  std::int32_t left;
};

// The view preferences of the drawing windows, one byte each (0 or 1), in
// the four bytes at offset 96, which hold 0 by default: all four are off
// until the user's file sets them.
struct ViewPreferenceFlags {
  std::uint8_t snapMenuByDrag;          // a drag with a tool that wants it opens the snap menu
  std::uint8_t fitNewViews;             // a new view shows the whole drawing
  std::uint8_t keepWindowsUnmaximised;  // the first drawing window is not maximised
  std::uint8_t open3DWindow;  // shaded output of the 3D view goes to the 3D display window
};
static_assert(sizeof(ViewPreferenceFlags) == 4);

struct PreferencesRecord {
  std::uint32_t stamp;               // 0
  std::uint8_t showTopBar;           // 4
  std::uint8_t showStripB;           // 5  strip 'TB02'
  std::uint8_t showStripC;           // 6  strip 'TB03'
  std::uint8_t showHintBar;          // 7
  std::uint8_t palettesVisible;      // 8
  std::uint8_t unitSuffixes;         // 9
  std::uint8_t returnToTool;         // 10 'LoTo'
  std::uint8_t hintWordChoice;       // 11 'FlMe'
  std::uint8_t showVertices;         // 12 'ShVe'
  std::uint8_t showBounds;           // 13 'ShBo'
  std::uint8_t showTooltips;         // 14
  std::uint8_t helpCursor;           // 15 'HeCu'
  std::uint8_t autoTile;             // 16 'AuTW'
  std::uint8_t hideReferencePlanes;  // 17 'HiRP'
  std::uint32_t zoomOption;          // 18 'PaZo'
  std::uint32_t scaleDisplayMode;    // 22 'ZoBS'
  std::int16_t unused26;             // 26
  std::int16_t shiftArrowStep;       // 28 'CoFa'
  std::int16_t optionArrowStep;      // 30 'OpFa'
  std::int16_t libraryOption;        // 32
  std::int16_t toolOption34;         // 34 'DiAd'
  double roundingRadius;             // 36 'RoRa'
  std::int16_t toolOption44;         // 44 'NLad'
  std::int16_t circleSegments;       // 46 'DiCi'
  std::int16_t arcSegments;          // 48 'DiAr'
  std::int16_t curveSegments;        // 50 'DiCu'
  std::uint8_t useWindowColors;      // 52 'ShBk'
  // 53: renderings show elements of the application's black in its white
  // unless this is set. Kept inverted so that the files written before it
  // existed, which hold 0 here, keep it on.
  std::uint8_t renderBlackAsBlack;             // 53
  tb::RGBColor backgroundColor;                // 54 'SBGC'
  tb::RGBColor gridColor;                      // 60 'SSGC'
  std::int32_t unitSystem;                     // 66
  std::int32_t angleStyle;                     // 70
  double layoutReal;                           // 74
  std::int32_t coordinateMode;                 // 82
  std::int16_t precision;                      // 86
  std::uint8_t fixedPrecision;                 // 88
  std::uint8_t floatingStyle;                  // 89
  std::int16_t dimensionSuffix;                // 90
  std::uint8_t controlOption92;                // 92
  std::uint8_t memoryResultOverlay;            // 93 open memory groups draw their results in red
  std::int16_t renderOption;                   // 94
  ViewPreferenceFlags viewPreferences;         // 96
  FloatingWindowPosition floatingWindows[16];  // 100
  char lastOpenPath[300];                      // 228
  std::int16_t menuDelayTicks;                 // 528
};
#pragma pack(pop)
static_assert(sizeof(tb::RGBColor) == 6);
static_assert(sizeof(PreferencesRecord) == 530);
static_assert(offsetof(PreferencesRecord, zoomOption) == 18);
static_assert(offsetof(PreferencesRecord, roundingRadius) == 36);
static_assert(offsetof(PreferencesRecord, useWindowColors) == 52);
static_assert(offsetof(PreferencesRecord, backgroundColor) == 54);
static_assert(offsetof(PreferencesRecord, unitSystem) == 66);
static_assert(offsetof(PreferencesRecord, layoutReal) == 74);
static_assert(offsetof(PreferencesRecord, coordinateMode) == 82);
static_assert(offsetof(PreferencesRecord, precision) == 86);
static_assert(offsetof(PreferencesRecord, controlOption92) == 92);
static_assert(offsetof(PreferencesRecord, memoryResultOverlay) == 93);
static_assert(offsetof(PreferencesRecord, renderOption) == 94);
static_assert(offsetof(PreferencesRecord, viewPreferences) == 96);
static_assert(offsetof(PreferencesRecord, floatingWindows) == 100);
static_assert(offsetof(PreferencesRecord, lastOpenPath) == 228);
static_assert(offsetof(PreferencesRecord, menuDelayTicks) == 528);

// Fills a record with the built-in defaults (bytes 74 to 81 and 93 are left
// as they are).
void InitPreferencesDefaults(PreferencesRecord* record);

// The global record: the defaults from load time, then what the file holds.
extern PreferencesRecord gPreferences;

// The show-black-as-white preference: renderings draw an element whose colour
// is the application's black in the application's white. On by default.
inline bool ShowBlackAsWhite() { return gPreferences.renderBlackAsBlack == 0; }
inline void SetShowBlackAsWhite(bool on) { gPreferences.renderBlackAsBlack = on ? 0 : 1; }

// The location list behind the record belongs to the locations unit, which
// installs its reader and writer at start-up; without them nothing is kept.
struct LocationListIO {
  void (*read)(std::FILE* file) = nullptr;
  void (*write)(std::FILE* file) = nullptr;
};
LocationListIO SetLocationListIO(LocationListIO io);
// Reads the list from the file's bytes after the record.
void ReadLocationList(std::FILE* file);
// Writes the list after the record.
void WriteLocationList(std::FILE* file);

// The preferences file at `path`. Without a path (no preferences folder)
// reading and writing do nothing.
class PreferencesFile {
 public:
  explicit PreferencesFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // Reads the file over `record`. A missing file is made with the record as
  // it is and read back; a file with another stamp, a short or unreadable
  // one leaves the record unchanged. Answers true when the file's record was
  // taken.
  bool Read(PreferencesRecord* record);
  // Writes the record and the location list. The file is replaced in one
  // step, so a failed write leaves the old file. Answers true on success.
  bool Write(const PreferencesRecord& record);

 private:
  std::filesystem::path path_;
};

// The file's place: the configuration folder, made when missing. Empty when
// there is no such folder.
std::filesystem::path PreferencesFilePath();
