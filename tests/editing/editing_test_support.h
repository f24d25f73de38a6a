// Fixtures of the editing tests: a document with the whole tool list, lines
// and groups built from them, and the stream form of a group tree written
// on a machine of the other byte order.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "document/group_tool.h"
#include "editing/group_tool.h"
#include "tests/tools2d/tools2d_test_support.h"
#include "tools/tool_flags.h"

namespace editing_test {

using tools_test::Bytes;
using tools_test::Capture;
using tools_test::Replay;

class GroupTest : public tools2d_test::Tools2DTest {
 public:
  TGroupTool& Groups() { return *dynamic_cast<TGroupTool*>(handler_->ToolOfKind(0)); }

  // A line element (kind 4) from (v1, h1) to (v2, h2), bounds computed; not
  // owned by the fixture (a group or a list takes it).
  tb::Handle Line(double v1, double h1, double v2, double h2) {
    const ToolPoint p[2] = {{v1, h1}, {v2, h2}};
    return PerformToolWithPoints(Line4(), 2, p);
  }
  TTool& Line4() { return *handler_->ToolOfKind(4); }

  // A group of the members (taken over), its type set and bounds computed.
  tb::Handle Group(std::initializer_list<tb::Handle> members, std::int16_t type = kGroupOf2D) {
    tb::Handle g = handler_->NewGroupElement(std::int32_t(members.size()));
    SetGroupType(g, type);
    std::int32_t i = 0;
    for (tb::Handle m : members) SetGroupMember(g, ++i, m);
    ElementHeader(g)->pointCount = std::int16_t(i);
    Groups().ComputeElementBounds(g);
    return g;
  }
  // The same, owned by the fixture.
  tb::Handle& OwnedGroup(std::initializer_list<tb::Handle> members,
                         std::int16_t type = kGroupOf2D) {
    return Own(Group(members, type));
  }

  static std::vector<double> Vertex(tb::Handle h, std::int32_t i) {
    return {ElementVertex(h, i)->first, ElementVertex(h, i)->second};
  }
  static RealRect Bounds(tb::Handle h) { return ElementBounds(*ElementHeader(h)); }

  // Reads one element (with its members) from the bytes.
  tb::Handle ReadTree(const Bytes& bytes, bool foreign) {
    ForeignByteOrderFlag = foreign ? 1 : 0;
    tb::Handle read;
    try {
      Replay(bytes, [&](std::int16_t f) { handler_->ReadElement(f, &read); });
    } catch (...) {
      ClearReadingFlags();
      throw;
    }
    ClearReadingFlags();
    return read;
  }
  Bytes WriteTree(tb::Handle h) {
    return Capture([&](std::int16_t f) { handler_->WriteElementWithMembers(h, f); });
  }
};

// The stream of a tree of groups (kind 0) and lines or polylines (kinds 2
// and 4) as a machine of the other byte order writes it: every numeric field
// reversed, texts and single bytes as they are.
inline Bytes ForeignTreeStream(const Bytes& host) {
  Bytes out = host;
  auto rev = [&](std::size_t at, std::size_t width) {
    std::reverse(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + width));
  };
  auto get16 = [&](std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, host.data() + at, 2);
    return v;
  };
  std::size_t at = 0;
  while (at < host.size()) {
    std::int32_t size;
    std::memcpy(&size, host.data() + at, 4);
    rev(at, 4);
    const std::size_t r = at + 4;
    std::int32_t kind;
    std::memcpy(&kind, host.data() + r, 4);
    rev(r, 4);
    for (std::size_t o : {4, 12, 20, 28}) rev(r + o, 8);
    rev(r + 38, 2);
    rev(r + 48, 2);
    if (kind == 24 || kind == 25) {
      // Symbol instances: four 26-byte points (three reals each) and the
      // master word; the pen block as for point kinds.
      for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t k = 0; k < 3; ++k) rev(r + 110 + 26 * i + 8 * k, 8);
      rev(r + 214, 4);
    } else if (kind == 0) {
      for (std::size_t o = 86; o < 134; o += 8) rev(r + o, 8);   // box
      for (std::size_t o = 134; o < 158; o += 8) rev(r + o, 8);  // reference point
      rev(r + 160, 2);
      rev(r + 164, 4);
      rev(r + 168, 2);
    } else {
      const std::int16_t n = get16(r + 38);
      for (std::size_t o = 86; o < 110; o += 2) rev(r + o, 2);
      for (std::int16_t i = 0; i < n; ++i) {
        rev(r + 110 + 18 * std::size_t(i), 8);
        rev(r + 118 + 18 * std::size_t(i), 8);
      }
      const std::size_t t = r + 110 + 18 * std::size_t(n);
      const std::int16_t m = get16(t);
      for (std::int16_t i = 0; i <= 2 * m; ++i) rev(t + 2 * std::size_t(i), 2);
    }
    const std::size_t e = r + std::size_t(size);
    std::int32_t extra;
    std::memcpy(&extra, host.data() + e, 4);
    rev(e, 4);
    at = e + 4 + std::size_t(extra);
  }
  return out;
}

}  // namespace editing_test
