// The resource compiler: text sources in, the resources of a resource file
// out.
//
// A source holds resource statements:
//
//   resource 'TYPE' id ["name"] [purgeable] [locked] [protected] [preload]
//            [sysheap] [data] {
//     ...the body: the type's own form, or generic fields (see emitter.h,
//        type_forms.h); `data` asks for generic fields whatever the type...
//   }
//
// Errors name the file and line and stop the compile.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources/res_file_format.h"
#include "platform/resources/rescomp/source_tree.h"

namespace rescomp {

class Compiler {
 public:
  // Compiles one source; files it includes are looked up from `baseDir`.
  // Raises CompileError, also for a resource that another source already
  // defined.
  void AddSource(std::string_view text, const std::string& fileName,
                 const std::filesystem::path& baseDir);
  // Reads and compiles a source file.
  void AddSourceFile(const std::filesystem::path& path);

  const std::vector<tb::ResourceRecord>& resources() const { return resources_; }
  // Every file read: the sources and what they included.
  const std::set<std::filesystem::path>& inputs() const { return inputs_; }

 private:
  std::vector<tb::ResourceRecord> resources_;
  std::vector<std::string> definedAt_;  // per resource, "file:line"
  std::set<std::filesystem::path> inputs_;
};

}  // namespace rescomp
