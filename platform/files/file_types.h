// File types. Files on this system carry no type of their own: a file's type
// is read from the extension of its name through the program's table of file
// kinds, and a file's creator is not kept.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text/four_char_code.h"

namespace tb {

struct FileKindEntry {
  OSType type;
  // Upper-case extensions without the point, several separated by ';'.
  std::string_view extensions;
};

// The table of file kinds, in its fixed order.
inline constexpr std::array<FileKindEntry, 23> kFileKindTable = {{
    {FourCC("QBDa"), "OBX"}, {FourCC("QBDt"), "OBT"}, {FourCC("3DMF"), "3DM;3DMF"},
    {FourCC("AI  "), "AI"},  {FourCC("BMP "), "BMP"}, {FourCC("CGM "), "CGM"},
    {FourCC("DWF "), "DWF"}, {FourCC("DWG "), "DWG"}, {FourCC("DXF "), "DXF"},
    {FourCC("EPSF"), "EPS"}, {FourCC("GIF "), "GIF"}, {FourCC("HPGL"), "HGL"},
    {FourCC("IGES"), "IGS"}, {FourCC("JPEG"), "JPG"}, {FourCC("PICT"), "PIC;PICT"},
    {FourCC("PNG "), "PNG"}, {FourCC("8BPS"), "PSD"}, {FourCC("TEXT"), "PTF"},
    {FourCC("qtif"), "QIF"}, {FourCC("TIFF"), "TIF"}, {FourCC("WMF "), "WMF"},
    {FourCC("VLML"), "OBM"}, {FourCC("MooV"), "MOV"},
}};

// Enhanced metafiles are read by the graphics filters but have no entry in the
// table; their extension still gives their type.
inline constexpr FileKindEntry kEnhancedMetafileKind = {FourCC("EMF "), "EMF"};

// The type of a file named `name` (bytes of any ASCII-compatible encoding):
// the text after the last '.', upper-cased, against every extension of the
// table; 0 when the name has no '.' or the extension is unknown.
OSType FileTypeForName(std::string_view name);

}  // namespace tb
