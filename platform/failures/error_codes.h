// The error codes the program raises and tests, with the toolbox's names.
#pragma once

#include <cstdint>

namespace tb {

inline constexpr std::int16_t kNoErr = 0;
// A buffered stream read or write went past its length; a settings record has
// the wrong length.
inline constexpr std::int16_t kStreamPastEnd = 1;
// Text import of a poly-morph failed.
inline constexpr std::int16_t kPolyMorphImportErr = 22;

inline constexpr std::int16_t kGenericErr = -1;
inline constexpr std::int16_t kNoFileObjectErr = -23;  // also: 3D start-up failed, hand-over failed
inline constexpr std::int16_t kDirFulErr = -33;
inline constexpr std::int16_t kDskFulErr = -34;
inline constexpr std::int16_t kNsvErr = -35;           // no such volume
inline constexpr std::int16_t kIoErr = -36;
inline constexpr std::int16_t kBdNamErr = -37;
inline constexpr std::int16_t kFnOpnErr = -38;         // file not open
inline constexpr std::int16_t kEofErr = -39;
inline constexpr std::int16_t kPosErr = -40;
inline constexpr std::int16_t kTmfoErr = -42;          // too many files open
inline constexpr std::int16_t kFnfErr = -43;           // file not found
inline constexpr std::int16_t kWPrErr = -44;
inline constexpr std::int16_t kFLckdErr = -45;
inline constexpr std::int16_t kVLckdErr = -46;
inline constexpr std::int16_t kFBsyErr = -47;
inline constexpr std::int16_t kDupFNErr = -48;         // duplicate file name
inline constexpr std::int16_t kOpWrErr = -49;
inline constexpr std::int16_t kParamErr = -50;         // bad parameter
inline constexpr std::int16_t kRfNumErr = -51;         // bad file reference number
inline constexpr std::int16_t kPermErr = -54;          // access refused
inline constexpr std::int16_t kWrPermErr = -61;
inline constexpr std::int16_t kMemROZErr = -99;
inline constexpr std::int16_t k3DMFExportErr = -101;
inline constexpr std::int16_t kNoTypeErr = -102;       // scrap type missing
inline constexpr std::int16_t kMemFullErr = -108;      // out of memory
inline constexpr std::int16_t kNilHandleErr = -109;
inline constexpr std::int16_t kMemWZErr = -111;        // not a valid block
inline constexpr std::int16_t kMemPurErr = -112;
inline constexpr std::int16_t kMemLockedErr = -117;
inline constexpr std::int16_t kDirNFErr = -120;        // folder not found / not a folder
inline constexpr std::int16_t kBadMovErr = -122;       // a move that cannot be done
inline constexpr std::int16_t kUserCanceledErr = -128;
inline constexpr std::int16_t kResFNotFound = -193;    // resource file not found
inline constexpr std::int16_t kResNotFound = -192;     // resource not found
inline constexpr std::int16_t kAddResFailed = -194;
inline constexpr std::int16_t kRmvResFailed = -196;
inline constexpr std::int16_t kResAttrErr = -198;
inline constexpr std::int16_t kMapReadErr = -199;      // damaged resource file
inline constexpr std::int16_t kPixelsNotLockable = -1000;
inline constexpr std::int16_t kCantWriteImageFormat = -8961;
inline constexpr std::int16_t kOffscreenNotMade = -10000;
inline constexpr std::int16_t kPictNotPictType = -11005;
inline constexpr std::int16_t kLongImportCancelled = 15000;
inline constexpr std::int16_t kUnknownClassErr = -20008;
inline constexpr std::int16_t k3DMFReadErrA = -28478;
inline constexpr std::int16_t k3DMFReadErrB = -28455;
inline constexpr std::int16_t kFailedTest = -32768;
inline constexpr std::int16_t kFilterOptionsCancelled = 5355;
inline constexpr std::int16_t kMissingImportGR = 213;
inline constexpr std::int16_t kDwgToolkitAbort = 32000;
inline constexpr std::int16_t kErrorAlreadyExists = 183;  // a Win32 mutex that already exists

}  // namespace tb
