// The DWG and DXF import: the start of a toolkit run, the import driver, the
// layer and line-type take-over and the conversion of entities into
// elements of the current drawing space.
#pragma once

#include <cstdint>
#include <filesystem>

#include "exchange/exp_imp_ad.h"
#include "platform/cadkit/entities.h"

// 'STR#' 167 items of the support folder and its start-up file.
inline constexpr std::int16_t kSupportStringsId = 167;
inline constexpr std::int16_t kMissingSupportFolderItem = 5;
inline constexpr std::int16_t kMissingKitInitItem = 10;
// 'STR#' 162 items that open the toolkit error alert.
inline constexpr std::int16_t kKitErrorItem = 107;
inline constexpr std::int16_t kKitErrorDetailItem = 115;
// 'STR#' 230 items of the load and conversion progress runs.
inline constexpr std::int16_t kDwgLoadProgressItem = 3;
inline constexpr std::int16_t kDwgConvertProgressItem = 11;

// The path of "adinit.dat" in the program's support folder: 0, or the file
// system's error (alert 167/5 or 167/10 when asked).
std::int16_t LocateKitInitFile(std::filesystem::path* out, bool showAlerts);
// Starts a toolkit run from "adinit.dat" with progress hooks; 0 or the
// toolkit's error number (shown).
std::int16_t StartDwgKit(const std::filesystem::path& initFile, bool withHooks);
// The toolkit error alert; 0 and 32000 (the user's abort) show nothing.
void ShowDwgKitError(std::int16_t error);
// Ends the toolkit run that StartDwgKit began.
void FreeDwgWorkBuffers();

// Reads the transfer object's file into the current drawing space of its
// document: 0 or the error (see the file's notes).
std::int16_t ImportDwgDrawing(TExpImpAD& transfer);
// Converts the entities of paper space, then of model space.
void ImportDwgSpaces(TExpImpAD& transfer);
// Converts one entity into elements of the current drawing space.
void ConvertDwgEntity(TExpImpAD& transfer, const cad::EntityHeader& header,
                      const cad::EntityBody& data);

// Ends what an entity list left open at its end: a POLYLINE without its
// SEQEND is built from the vertices it collected.
void FinishOpenDwgSequences(TExpImpAD& transfer);

// Layers and line types of the file, and the current attributes of one
// entity (see dwg_layers.cpp).
void ImportDwgLineTypesAndLayers(TExpImpAD& transfer);
void MakeDrawingLayerFor(TExpImpAD& transfer, TADLayerEntry& entry, bool is3D);
void ApplyDwgEntityAttributes(TExpImpAD& transfer, const cad::EntityHeader& header);
void SetPenColourFromIndex(TExpImpAD& transfer, std::int16_t index);
void ApplyDwgLayerStates(TExpImpAD& transfer, bool is3D);

// True for a file named ".dxf" or ".dwg" (any case), or whose content
// opens as a DXF file's (a group code 0 and "SECTION") or a DWG file's
// ("AC10").
bool IsDwgOrDxfFile(const std::filesystem::path& path);

// Installs the DWG/DXF reader in the exchange registry.
void RegisterDwgImport();
