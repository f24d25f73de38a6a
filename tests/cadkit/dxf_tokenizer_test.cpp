// The tokenizer reading a file as it is parsed gives exactly the pairs,
// errors and places of the tokenizer reading the same bytes whole: whatever
// the size of the steps the bytes come in (one byte, a step that splits
// "\r\n" or a binary value, lines longer than a step), whether the size
// given is right, unknown or too small (the buffer grows; the views into
// the earlier buffers stay valid), and where a read fails (the data ends
// there). A file that tells no size (a pipe) loads as its bytes do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cadkit/dxf_tokenizer.h"
#include "platform/cadkit/toolkit.h"
#include "tests/cadkit/kit_fixture.h"

namespace {

using cad::DxfBytes;
using cad::DxfByteSource;
using cad::DxfToken;
using cad::DxfTokenizer;

// Hands the bytes at most `chunk` at a time; reads fail from `failAt` on.
class StepSource : public DxfByteSource {
 public:
  StepSource(std::string_view data, std::size_t chunk, std::size_t failAt)
      : data_(data), chunk_(chunk), failAt_(std::min(failAt, data.size())) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t n = std::min({room, chunk_, failAt_ - pos_});
    std::memcpy(into, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string_view data_;
  std::size_t chunk_, failAt_, pos_ = 0;
};

struct Read {
  std::vector<DxfToken> tokens;
  bool binary = false;
  std::string error;
  std::size_t position = 0;
};

// Every pair first, then the checks: a view into a buffer given up while
// the rest was read is seen by the comparison (and by the address checks).
Read ReadAll(DxfTokenizer& tk) {
  Read r;
  r.binary = tk.IsBinary();
  DxfToken t;
  while (tk.Next(t)) r.tokens.push_back(t);
  r.error = tk.Error();
  r.position = tk.Position();
  return r;
}

void ExpectSame(const Read& got, const Read& whole, const std::string& what) {
  EXPECT_EQ(got.binary, whole.binary) << what;
  EXPECT_EQ(got.error, whole.error) << what;
  EXPECT_EQ(got.position, whole.position) << what;
  ASSERT_EQ(got.tokens.size(), whole.tokens.size()) << what;
  for (std::size_t i = 0; i < whole.tokens.size(); ++i) {
    const DxfToken& a = got.tokens[i];
    const DxfToken& b = whole.tokens[i];
    EXPECT_TRUE(a.code == b.code && a.kind == b.kind && a.text == b.text &&
                std::memcmp(&a.real, &b.real, sizeof a.real) == 0 && a.integer == b.integer &&
                a.where == b.where)
        << what << ": pair " << i << " (code " << b.code << " \"" << b.text << "\") reads as code "
        << a.code << " \"" << a.text << "\"";
  }
}

template <class T>
std::string Raw(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A binary file with a value of every kind, with 2-byte group codes, or
// 1-byte ones (255 before codes past 254) as files of R12 give them.
std::string BinaryFile(bool shortCodes, std::size_t cutTo = std::string::npos) {
  std::string f("AutoCAD Binary DXF\r\n\x1a\0", 22);
  auto code = [&](std::int16_t c) {
    if (!shortCodes)
      f += Raw(c);
    else if (c < 255)
      f += static_cast<char>(c);
    else
      f += '\xff' + Raw(c);
  };
  auto str = [&](std::int16_t c, std::string_view s) {
    code(c);
    f += s;
    f += '\0';
  };
  str(0, "SECTION");
  str(2, "ENTITIES");
  str(0, "LINE");
  str(5, "1A2B");
  str(8, std::string(300, 'L'));  // longer than any step
  code(10), f += Raw(1.25);
  code(20), f += Raw(-7.5);
  code(70), f += Raw(std::int16_t{-3});
  code(90), f += Raw(std::int32_t{123456789});
  code(160), f += Raw(std::int64_t{-9876543210});
  code(290), f += '\x01';
  code(310), f += '\x04', f += std::string("\x00\x7f\xa5\xff", 4);
  code(1004), f += '\x00';
  str(1000, "");
  str(0, "ENDSEC");
  str(0, "EOF");
  return f.substr(0, cutTo);
}

std::string AsciiFile(std::string_view eol, bool bom) {
  std::string f = bom ? "\xEF\xBB\xBF" : "";
  auto pair = [&](std::string_view c, std::string_view v) {
    f.append(c).append(eol).append(v).append(eol);
  };
  pair("  0", "SECTION");
  pair("  2", "ENTITIES");
  pair("999", "a comment");
  pair("  0", "LWPOLYLINE");
  pair("  5", " 2F ");
  pair("  8", std::string(300, 'L'));  // longer than any step
  pair(" 10", "1.5");
  pair(" 20", "+2e3");
  pair(" 70", "1.0");
  pair(" 90", "  42");
  pair("290", "1");
  pair("310", "00FFA5");
  pair("  1", "");
  pair("  0", "ENDSEC");
  pair("  0", "EOF");
  f.append(eol).append("  \t").append(eol);  // blank lines after the last pair
  return f;
}

TEST(DxfTokenizerTest, ReadingAsParsedGivesThePairsOfTheWholeBytes) {
  const std::string crlf = AsciiFile("\r\n", false);
  const std::string lf = AsciiFile("\n", true);
  const std::string binary = BinaryFile(false);
  const std::string binaryR12 = BinaryFile(true);
  // Many records, past the first buffer of a file that tells no size.
  std::string big;
  for (int i = 0; i < 4000; ++i)
    big += "  0\r\nPOINT\r\n  8\r\nLayer " + std::to_string(i) + "\r\n";
  big += "  0\r\nEOF\r\n";
  struct Case {
    const char* what;
    const std::string& bytes;
    std::size_t chunk;     // the most the file hands at a time
    std::size_t step;      // the step the reader asks for
    std::size_t expected;  // the size told; SIZE_MAX: the right one
  };
  constexpr std::size_t kRight = SIZE_MAX;
  const Case cases[] = {
      {"CRLF, one byte at a time", crlf, 1, 1, kRight},
      {"CRLF, steps of 2 split \\r\\n", crlf, 64, 2, kRight},
      {"CRLF, steps of 7", crlf, 64, 7, kRight},
      {"CRLF, the file hands 3 bytes of a larger step", crlf, 3, 64, kRight},
      {"CRLF, size not told", crlf, 5, 16, 0},
      {"CRLF, told too small: the buffer grows", crlf, 11, 5, 4},
      {"LF with BOM, one byte at a time", lf, 1, 1, kRight},
      {"LF with BOM, steps of 2 split the mark", lf, 2, 2, kRight},
      {"LF with BOM, told too small", lf, 7, 13, 1},
      {"binary, one byte at a time", binary, 1, 1, kRight},
      {"binary, steps of 3 split the values", binary, 3, 3, kRight},
      {"binary, steps of 5", binary, 64, 5, kRight},
      {"binary, told too small", binary, 9, 9, 10},
      {"binary R12 codes, one byte at a time", binaryR12, 1, 1, kRight},
      {"binary R12 codes, steps of 3", binaryR12, 3, 3, 0},
      {"many records, size not told", big, 4096, 1000, 0},
      {"many records, told too small", big, 70000, 70000, 100},
      {"many records, the usual step", big, SIZE_MAX, DxfBytes::kStep, kRight},
  };
  for (const Case& c : cases) {
    DxfTokenizer wholeTk(c.bytes);
    const Read whole = ReadAll(wholeTk);
    ASSERT_TRUE(whole.error.empty()) << c.what << ": " << whole.error;
    ASSERT_GT(whole.tokens.size(), 10u) << c.what;
    StepSource source(c.bytes, c.chunk, SIZE_MAX);
    DxfBytes bytes(source, c.expected == kRight ? c.bytes.size() : c.expected, c.step);
    DxfTokenizer tk(bytes);
    ExpectSame(ReadAll(tk), whole, c.what);
    EXPECT_EQ(tk.Size(), c.bytes.size()) << c.what;
  }
}

// The data ends where the bytes end or a read fails: the pairs up to there
// read, and a pair cut short is the same error as in the bytes cut there.
TEST(DxfTokenizerTest, DataEndsWhereAReadFails) {
  const std::string crlf = AsciiFile("\r\n", false);
  const std::string binary = BinaryFile(false);
  const std::size_t inLine = crlf.find("ENTITIES") + 3;
  const std::size_t inValue = binary.find("1A2B") + 16;  // inside the real of group 10
  struct Case {
    const char* what;
    const std::string& bytes;
    std::size_t failAt;
    std::size_t chunk;
  };
  const Case cases[] = {
      {"ASCII, empty", crlf, 0, 1},
      {"ASCII, inside a value line", crlf, inLine, 1},
      {"ASCII, after a code line", crlf, crlf.find("ENTITIES"), 4},
      {"ASCII, inside \\r\\n", crlf, crlf.find("\r\n"), 1},
      {"binary, inside the sentinel", binary, 10, 1},
      {"binary, inside a real", binary, inValue, 3},
      {"binary, inside a string", binary, binary.find("ENTITIES") + 2, 2},
  };
  for (const Case& c : cases) {
    DxfTokenizer wholeTk(std::string_view(c.bytes).substr(0, c.failAt));
    const Read whole = ReadAll(wholeTk);
    StepSource source(c.bytes, c.chunk, c.failAt);
    DxfBytes bytes(source, c.bytes.size(), 4);
    DxfTokenizer tk(bytes);
    ExpectSame(ReadAll(tk), whole, c.what);
  }
}

// A drawing written to a pipe, which tells no size, and to a file loads as
// its bytes do.
class DxfPipeLoad : public KitTest {};

TEST_F(DxfPipeLoad, AFileThatTellsNoSizeLoadsWhole) {
  // Entities only: a file without header and tables.
  std::string text = "  0\nSECTION\n  2\nENTITIES\n";
  for (int i = 0; i < 3000; ++i)
    text += "  0\nLINE\n  8\n0\n 10\n" + std::to_string(i) + "\n 20\n0\n 11\n" + std::to_string(i) +
            "\n 21\n1\n";
  text += "  0\nENDSEC\n  0\nEOF\n";
  ASSERT_GT(text.size(), std::size_t{1} << 16);
  auto fromBytes = cad::DwgLoadMemory(text);
  ASSERT_TRUE(fromBytes);

  const auto dir =
      std::filesystem::temp_directory_path() / ("orb_dxf_pipe_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "drawing.dxf").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
  auto fromPipe = cad::DwgLoadFile(fifo);
  writer.join();
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(fromPipe) << cad::DwgKitErrorText(cad::DwgKitLastError());
  ASSERT_EQ(fromPipe->blocks[0].entities.size(), fromBytes->blocks[0].entities.size());
  ASSERT_EQ(fromPipe->blocks[0].entities.size(), 3000u);
  const auto& last = std::get<cad::LineData>(fromPipe->blocks[0].entities.back().data);
  EXPECT_EQ(last.start.x, 2999.0);
}

}  // namespace
