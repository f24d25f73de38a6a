/*
 * Turns source text into resource records. AddSourceFile reads a file and hands its text to
 * AddSource, which checks each parsed statement's head, then has CompileBody make the payload.
 * Records pile up across calls, so duplicates are caught between sources as well as within one. A
 * failing statement adds no record, but those before it stay.
 */
#include "platform/resources/rescomp/compiler.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/resources/rescomp/type_forms.h"

namespace rescomp {

namespace {

// The attribute words a source may use. `data` is absent because it picks the body's form and sets
// no bit.
const std::map<std::string, tb::ResAttributes>& AttributeNames() {
  static const std::map<std::string, tb::ResAttributes> names = {{"sysheap", tb::kResSysHeap},
                                                                 {"purgeable", tb::kResPurgeable},
                                                                 {"locked", tb::kResLocked},
                                                                 {"protected", tb::kResProtected},
                                                                 {"preload", tb::kResPreload}};
  return names;
}

}  // namespace

void Compiler::AddSource(std::string_view text, const std::string& fileName,
                         const std::filesystem::path& baseDir) {
  // Included files are recorded straight into `inputs_` through this pointer, beside the sources
  // themselves.
  CompileContext ctx{baseDir, &inputs_};
  for (const Statement& s : ParseSource(text, fileName)) {
    if (s.args.empty() || s.args[0].kind != TokenKind::kWord || s.args[0].text != "resource")
      s.Fail("a 'resource' statement was expected");
    if (s.args.size() < 3 || s.args[1].kind != TokenKind::kCode || s.args[1].text.size() != 4)
      s.Fail("resource takes a four-character type in single quotes and an id");
    const std::string& chars = s.args[1].text;
    tb::ResType type = 0;
    // The cast keeps bytes above 0x7F from being sign-extended over the characters already shifted
    // in. 'ABCD' gives 0x41424344.
    for (char c : chars) type = (type << 8) | static_cast<std::uint8_t>(c);
    const std::int64_t id = Number(s, s.args[2], 16);
    // Number accepts signed and unsigned 16-bit values, so 40000 gets through it and has to be
    // stopped here before the cast to ResID.
    if (id < -32768 || id > 32767) s.Fail("resource ids run from -32768 to 32767", s.args[2].line);

    tb::ResourceRecord r;
    r.type = type;
    r.id = static_cast<tb::ResID>(id);
    bool generic = false;
    for (std::size_t i = 3; i < s.args.size(); ++i) {
      const Token& t = s.args[i];
      // A name counts only directly after the id; a quoted text further on ends in the error
      // below.
      if (t.kind == TokenKind::kString && i == 3) {
        if (t.text.size() > 255) s.Fail("resource name over 255 bytes", t.line);
        r.name = t.text;
      } else if (t.kind == TokenKind::kWord && t.text == "data") {
        generic = true;
      } else if (auto it = AttributeNames().find(t.text);
                 t.kind == TokenKind::kWord && it != AttributeNames().end()) {
        r.attributes |= it->second;
      } else {
        s.Fail("'" + t.text + "' is not a resource attribute", t.line);
      }
    }
    if (!s.hasBlock) s.Fail("the resource's body is missing: { ... }");

    // `definedAt_` runs parallel to `resources_`, so the index of the match also finds where it
    // was defined.
    for (std::size_t i = 0; i < resources_.size(); ++i)
      if (resources_[i].type == r.type && resources_[i].id == r.id)
        s.Fail("resource '" + chars + "' " + std::to_string(id) + " is already defined at " +
               definedAt_[i]);
    r.data = CompileBody(type, r.id, s, generic, ctx);
    if (r.data.size() > 0x7FFF0000u) s.Fail("resource larger than 2 GB");
    resources_.push_back(std::move(r));
    definedAt_.push_back(fileName + ":" + std::to_string(s.line));
  }
}

void Compiler::AddSourceFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompileError(path.string() + ": cannot read the source");
  std::ostringstream text;
  text << in.rdbuf();
  // Only a read error counts here: an empty file sets the fail bit on `text`, not on `in`.
  if (in.bad()) throw CompileError(path.string() + ": cannot read the source");
  inputs_.insert(path);
  AddSource(text.str(), path.string(), path.parent_path());
}

}  // namespace rescomp
