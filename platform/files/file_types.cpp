#include "platform/files/file_types.h"

#include <string>

namespace tb {
namespace {

bool ListHas(std::string_view list, std::string_view ext) {
  while (!list.empty()) {
    std::size_t semi = list.find(';');
    if (list.substr(0, semi) == ext) return true;
    if (semi == std::string_view::npos) break;
    list.remove_prefix(semi + 1);
  }
  return false;
}

}  // namespace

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
