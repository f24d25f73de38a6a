// orb_rescomp: compiles resource sources into one resource file.
//
//   orb_rescomp -o <output> [--depfile <file>] <source>...
//
// On any error it prints "file:line: message", leaves the output as it was
// and exits with 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/resources/rescomp/compiler.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr, "usage: orb_rescomp -o <output> [--depfile <file>] <source>...\n");
  return 2;
}

// Writes beside the target and renames, so that a failed write never leaves
// a partial file under the target's name.
bool WriteWhole(const fs::path& target, const void* data, std::size_t size) {
  const fs::path temp = target.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, target, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

std::string DepfileName(const fs::path& p) {
  std::string out;
  for (char c : p.string()) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path output, depfile;
  std::vector<fs::path> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "-o" || arg == "--depfile") && i + 1 < argc)
      (arg == "-o" ? output : depfile) = argv[++i];
    else if (!arg.empty() && arg[0] == '-')
      return Usage();
    else
      sources.emplace_back(arg);
  }
  if (output.empty() || sources.empty()) return Usage();

  rescomp::Compiler compiler;
  std::vector<std::uint8_t> file;
  try {
    for (const fs::path& source : sources) compiler.AddSourceFile(source);
    file = tb::BuildResourceFile(compiler.resources());
  } catch (const rescomp::CompileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const tb::FailureError& e) {
    std::fprintf(stderr, "orb_rescomp: %s (error %d)\n", e.what(), e.code());
    return 1;
  }
  if (!WriteWhole(output, file.data(), file.size())) {
    std::fprintf(stderr, "%s: cannot write the resource file\n", output.string().c_str());
    return 1;
  }
  if (!depfile.empty()) {
    std::string deps = DepfileName(output) + ":";
    for (const fs::path& p : compiler.inputs()) deps += " \\\n  " + DepfileName(p);
    deps += "\n";
    if (!WriteWhole(depfile, deps.data(), deps.size())) {
      std::fprintf(stderr, "%s: cannot write the dependency file\n", depfile.string().c_str());
      return 1;
    }
  }
  return 0;
}
