// Geographic locations and the sun's direction. The location list holds
// named places (latitude north positive, longitude west positive, time
// zone in hours behind universal time) sorted by name; entries with equal
// names lie side by side. It is kept behind the preferences record as a
// tail (i32 count, u16 entry size 76, the 76-byte entries, little-endian);
// a tail whose entry size is not 76 or that is cut short leaves the list
// as it was before the read. The sun's direction for a place, a day of the
// year and a clock time follows Spencer's declination series and a
// two-term equation of time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/memory/memory.h"

#pragma pack(push, 1)
struct LocationEntry {
  std::uint8_t nameLength = 0;
  char name[63] = {};
  float latitude = 0;
  float longitude = 0;
  float timeZone = 0;
};
#pragma pack(pop)
static_assert(sizeof(LocationEntry) == 76);
static_assert(offsetof(LocationEntry, latitude) == 64 && offsetof(LocationEntry, timeZone) == 72);

inline constexpr std::uint16_t kLocationEntrySize = 76;
inline constexpr std::int16_t kLocationMenu = 119;

std::string LocationName(const LocationEntry& e);

// The one list, made by InitLocations (which also installs the tail's
// reader and writer in the preferences file).
std::vector<LocationEntry>& LocationList();
void InitLocations();
// Parses "name 1)lat 2)lon 3)zone" lines of items 5.. of the menu.
void LoadLocationsFromMenu(std::int16_t menuId);
void ParseLocationLine(std::string line);
double ParseLocationNumber(std::string& line, const char* marker);
void AddLocation(const std::string& name, double latitude, double longitude, double timeZone);
// 1-based; the record is left untouched outside the list.
void GetLocation(std::int16_t index, LocationEntry& entry);
// The index of the name, or where it would be inserted; 0 past the end.
std::int16_t FindLocationByName(const std::string& name);
// Removes the rows (0-based positions in list order) that are not kept.
void DeleteLocationsNotKept(const std::vector<bool>& keptRows);

void WriteLocationTail(std::FILE* file);
void ReadLocationTail(std::FILE* file);

// Degrees and whole minutes of a value's absolute value (minutes truncated).
struct SplitAngle {
  bool nonNegative = true;
  std::int16_t degrees = 0;
  std::int16_t minutes = 0;
};
SplitAngle SplitDegrees(double value);
double JoinDegrees(std::int16_t degrees, std::int16_t minutes, bool positive);
// What the location dialog stores for a field group: the value as it was
// when degrees, minutes and sign are unchanged, else the joined value.
double AcceptAngleFields(double stored, std::int16_t degrees, std::int16_t minutes, bool positive);

double SolarDeclination(std::int16_t day);
double EquationOfTime(std::int16_t day);
double SolarTime(double clockHour, double longitude, double zoneMeridian, double equation,
                 double daylightSaving);
void SunDirection(double declination, double hourAngle, double latitude, double direction[3]);
void SunPositionForLocation(double longitude, double timeZone, double latitude, std::int16_t day,
                            double clockHour, double daylightSaving, double direction[3]);

// ---- The dialogs and the pop-up of the render options

inline constexpr std::int16_t kLocationDialogView = 1030;
inline constexpr std::int16_t kLocationTitles = 160;  // items 31 (add), 32 (edit)
inline constexpr std::int16_t kEmptyNameMessage = 12;

// Runs the location dialog on the entry; true when accepted with a name.
// Fields left as they were shown keep the stored value.
bool RunLocationDialog(LocationEntry& entry, bool adding);
void AddLocationByDialog();
void EditLocationByDialog(const std::string& name);
// The list picker over the names; the rows left in it are kept, by their
// position (equal names and long names are told apart by their row).
void DeleteLocationsByDialog();
bool CanEditLocations(std::int16_t item);
// The names block of the picker: 32-byte entries, the name cut to 29
// characters and the entry's row (i16) in its last two bytes.
tb::Handle MakeLocationNamesBlock();
// The rows a picker left in the block (true for each kept row).
std::vector<bool> KeptLocationRows(tb::Handle block, std::int16_t count);
