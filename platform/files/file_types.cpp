#include "platform/files/file_types.h"

#include <string>

namespace tb {
namespace {

bool ListHas(std::string_view list, std::string_view ext) {
  bool found = false;
  ForEachExtension(list, [&](std::string_view e) { found = found || e == ext; });
  return found;
}

}  // namespace

const FileKindEntry* FileKindForType(OSType type) {
  // The picture exporters name BMP, PNG and GIF files by their own kinds.
  if (type == FourCC("BMPf")) type = FourCC("BMP ");
  if (type == FourCC("PNGf")) type = FourCC("PNG ");
  if (type == FourCC("GIFf")) type = FourCC("GIF ");
  for (const FileKindEntry& entry : kFileKindTable) {
    if (entry.type == type) return &entry;
  }
  return nullptr;
}

OSType FileTypeForDescription(std::string_view description) {
  for (const FileKindEntry& entry : kFileKindTable) {
    if (entry.description == description) return entry.type;
  }
  return 0;
}

OSType FileTypeForName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return 0;
  std::string ext(name.substr(dot + 1));
  if (ext.empty()) return 0;
  for (char& c : ext) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const FileKindEntry& entry : kFileKindTable) {
    if (ListHas(entry.extensions, ext)) return entry.type;
  }
  if (ListHas(kEnhancedMetafileKind.extensions, ext)) return kEnhancedMetafileKind.type;
  return 0;
}

}  // namespace tb
