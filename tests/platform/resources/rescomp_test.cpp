/*
 * Compiles small resource sources and compares the resulting bytes or error messages with expected
 * ones. Most tests work in memory: CompileOne feeds a single source, named t.rdef, to a fresh
 * Compiler and returns the data of its resource, and the CompileError helper builds on it to
 * return the message instead. The last test runs the built tool as a separate process and opens
 * what it wrote with the resource manager, which ties the compiler's output to the code that reads
 * it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform/resources/rescomp/compiler.h"
#include "platform/resources/resource_manager.h"
#include "platform/resources/resource_strings.h"
#include "platform/text/byte_order.h"
#include "tests/platform/resources/test_files.h"

namespace rescomp {
namespace {

using tb::testing::Hex;

// base is the folder in which file fields look up their names. The count check does not stop the
// test, so an empty result is returned when nothing was compiled, rather than indexing an empty
// list.
std::vector<std::uint8_t> CompileOne(const std::string& source,
                                     const std::filesystem::path& base = {}) {
  Compiler c;
  c.AddSource(source, "t.rdef", base);
  EXPECT_EQ(c.resources().size(), 1u);
  return c.resources().empty() ? std::vector<std::uint8_t>{} : c.resources()[0].data;
}

// Returns the message of a refused source. One that compiles gives "(compiled)", which contains
// none of the expected messages, so wrongly accepted input fails the search. The function has the
// same name as the exception type, which is why catches spell out rescomp::CompileError.
std::string CompileError(const std::string& source) {
  try {
    CompileOne(source);
  } catch (const rescomp::CompileError& e) {
    return e.what();
  }
  return "(compiled)";
}

// One source with a single resource, and its expected data in hex, where spaces merely group the
// fields.
struct FormCase {
  const char* what;
  const char* source;
  const char* hex;
};

TEST(ResourceCompiler, TypeFormsGiveTheirLayouts) {
  // Some bytes are derived. A string list that skips item 2 still counts 3 and stores an empty
  // string, 00, in the gap. In the menu flags, bit n belongs to item n: FFFFFFEB has bits 2 and 4
  // clear, for the separator and the disabled "B". Bold and italic add up to style 3. In the view,
  // the field block is 4 bytes long: an i16 and a one-letter string with its length. In the
  // generic fields, align 4 comes at offset 38 and adds two zero bytes to reach 40.
  const FormCase cases[] = {
      {"string list with a gap", "resource 'STR#' 5 {\n 1 \"a\"\n 3 \"b\" \"c\"\n}",
       "0003 0161 00 026263"},
      {"single string, UTF-8 to Mac Roman", "resource 'STR ' 1 { \"Caf\xC3\xA9\" }",
       "04 436166 8E"},
      {"escapes", "resource 'STR ' 2 { \"a\\\"\\\\\\x7F\\r\" }", "05 61 22 5C 7F 0D"},
      // Four-letter title, items of three and four letters: each command
      // number at an even offset, after a fill byte where needed.
      {"command menu",
       "resource 'CMNU' 3 {\n title \"File\"\n item \"New\" key \"N\" cmd 10\n"
       " item \"Open\" key \"O\" cmd 11\n}",
       "0003 0000 0000 00000000 FFFFFFFF 0446696C65"
       "034E6577 004E0000 00 0000000A  044F70656E 004F0000 00 0000000B  00"},
      {"command menu without fill bytes", "resource 'CMNU' 4 { title \"E\"\n item \"Cut\" cmd 7\n}",
       "0004 0000 0000 00000000 FFFFFFFF 0145 03437574 00000000 00000007 00"},
      {"menu: separator, submenu, style, disabled",
       "resource 'MENU' 40 {\n title \"Ed\"\n item \"Undo\" key \"Z\"\n item \"-\"\n"
       " item \"Sub\" submenu 41\n item \"B\" style bold italic disabled\n item \"M\" mark 18 icon "
       "2 "
       "style 5\n}",
       "0028 0000 0000 00000000 FFFFFFEB 024564 04556E646F 005A0000 012D 00000000"
       " 03537562 001B2900 0142 00000003 014D 02001205 00"},
      {"menu with its own header fields",
       "resource 'MENU' 9 { id 7\n width 1\n height 2\n mdef 3\n enable 0x5\n title \"\\x14\" }",
       "0007 0001 0002 00000003 00000005 0114 00"},
      {"menu bar", "resource 'MBAR' 128 {\n 128 129\n 130\n}", "0003 0080 0081 0082"},
      {"pattern",
       "resource 'PAT ' 1 { art {\n X.X.X.X.\n .X.X.X.X\n X.X.X.X.\n .X.X.X.X\n X.X.X.X.\n"
       " .X.X.X.X\n X.X.X.X.\n ........\n } }",
       "AA55AA55AA55AA00"},
      {"hint list", "resource 'HLS#' 128 {\n hint 10 1 \"Line\" \"Draws lines\"\n hint -2 0\n}",
       "0002 000A 0001 044C696E65 0B4472617773206C696E6573 00 00 00"
       " FFFE 0000 00 00 00 00 00"},
      {"cell-grid template",
       "resource 'NMtd' 128 {\n count 12\n columns -3\n first-item 1\n first-command 100\n"
       " height 20\n width 30\n show-current 1\n class \"TPal\"\n}",
       "000C FFFD 0001 0064 0014 001E 01 00 04 5450616C"},
      {"palette", "resource 'pltt' 128 {\n color 65535 0 0x8000 usage 2\n color 1 2 3\n}",
       "0002 0000000000000000000000000000"
       " FFFF 0000 8000 0002 0000 000000000000  0001 0002 0003 0000 0000 000000000000"},
      {"view template",
       "resource 'View' 1000 {\n view \"TW\" {\n  signature 'wind'\n  id 'WIND'\n"
       "  extent 0 0 100 200\n  user 7\n  fields { i16 1\n pstring \"T\" }\n"
       "  view \"TB\" { id 'ok  ' }\n }\n}",
       "0001 025457 00 77696E64 57494E44 0000 0000 0064 00C8 00000007 0004 0001 0154 0001"
       " 025442 00 00000000 6F6B2020 0000000000000000 00000000 0000 0000"},
      {"generic fields",
       "resource 'TxSt' 1 data {\n i8 -1\n u8 255\n i16 -2\n u16 0xBEEF\n i32 'ABCD'\n u32 1\n"
       " rect 1 2 3 4\n point 5 6\n fixed 1.5\n cstring \"hi\"\n chars \"x\"\n pfield 4 \"ab\"\n"
       " align 4\n hex 0102 03\n pad 2\n list u8 { item { i8 1 }\n item { i8 2 } }\n"
       " sized u16 { chars \"abc\" }\n}",
       "FF FF FFFE BEEF 41424344 00000001 0001000200030004 00050006 00018000 686900 78"
       " 02616200 0000 010203 0000 02 01 02 0003 616263"},
      {"data on a type with its own form", "resource 'STR#' 9 data { hex { 00 01\n 0161 } }",
       "0001 0161"},
      {"comments", "# a comment\nresource 'DATA' 1 { # after the brace\n u8 1 # after a field\n}",
       "01"},
  };
  for (const FormCase& c : cases) {
    // Caught inside the loop, so a form that fails to compile is reported by name and the
    // remaining ones still run.
    try {
      EXPECT_EQ(CompileOne(c.source), Hex(c.hex)) << c.what;
    } catch (const rescomp::CompileError& e) {
      ADD_FAILURE() << c.what << ": " << e.what();
    }
  }
}

TEST(ResourceCompiler, BitmapForms) {
  std::string art = "resource 'CURS' 2 {\n hotspot 1 2\n art {\n";
  // X sets both image and mask, o the mask alone, * the image alone. The first three columns thus
  // give image bits 101, or 0xA000, and mask bits 110, or 0xC000.
  art += " Xo*.............\n";
  for (int i = 1; i < 16; ++i) art += " ................\n";
  art += " }\n}";
  const std::vector<std::uint8_t> cursor = CompileOne(art);
  // 16 rows of 2 bytes for the image, the same for the mask, then two 2-byte hotspot coordinates
  // in the order written.
  ASSERT_EQ(cursor.size(), 68u);
  EXPECT_EQ(tb::BigEndian16(&cursor[0]), 0xA000);   // image: black and inverted
  EXPECT_EQ(tb::BigEndian16(&cursor[32]), 0xC000);  // mask: black and white
  EXPECT_EQ(tb::BigEndian16(&cursor[64]), 1);
  EXPECT_EQ(tb::BigEndian16(&cursor[66]), 2);

  std::string icon = "resource 'ics4' 128 { pixels {\n 0123456789ABCDEF\n";
  for (int i = 1; i < 16; ++i) icon += " 0000000000000000\n";
  icon += "} }";
  const std::vector<std::uint8_t> deep = CompileOne(icon);
  // 16 by 16 pixels at 4 bits each. Two digits share a byte with the left pixel in the high half,
  // so the first row ends in 0xEF at byte 7.
  ASSERT_EQ(deep.size(), 128u);
  EXPECT_EQ(deep[0], 0x01);
  EXPECT_EQ(deep[7], 0xEF);

  std::string pattern =
      "resource 'ppat' 128 {\n colors {\n 65535 65535 65535\n 0 0 0\n }\n pixels {\n";
  for (int i = 0; i < 8; ++i) pattern += i % 2 ? " 01010101\n" : " 10101010\n";
  pattern += " }\n}";
  const std::vector<std::uint8_t> ppat = CompileOne(pattern);
  // A 28-byte pattern header, a 50-byte pixel map, 8 rows of 2 bytes, an 8-byte colour table
  // header and 8 bytes for each of two colours: 118 in all. The parts therefore start at 0, 28, 78
  // and 94, the offsets checked below.
  ASSERT_EQ(ppat.size(), 28u + 50u + 8u * 2u + 8u + 2u * 8u);
  EXPECT_EQ(tb::BigEndian16(&ppat[0]), 1);                // full-colour pattern
  EXPECT_EQ(tb::BigEndian32(&ppat[2]), 28u);              // the pixel map
  EXPECT_EQ(tb::BigEndian32(&ppat[6]), 78u);              // the pixels
  EXPECT_EQ(ppat[20], 0xAA);                              // black dots of the 1-bit form
  // Eight 1-bit pixels fit one byte, but rows take an even number, so 2; the high bit marks a
  // pixel map as opposed to a plain bitmap.
  EXPECT_EQ(tb::BigEndian16(&ppat[28 + 4]), 0x8002);      // row bytes
  EXPECT_EQ(tb::BigEndian16(&ppat[28 + 32]), 1);          // pixel size
  EXPECT_EQ(tb::BigEndian32(&ppat[28 + 42]), 78u + 16u);  // the colour table
  EXPECT_EQ(ppat[78], 0xAA);
  // The table stores its highest index, one less than the number of colours.
  EXPECT_EQ(tb::BigEndian16(&ppat[94 + 6]), 1);  // two colours
}

TEST(ResourceCompiler, IncludesFileBytes) {
  tb::testing::TempFolder folder;
  folder.Write("pic.bin", {1, 2, 3, 4, 5, 6});
  // Offset 2 skips the bytes 1 and 2, and length 3 takes 3, 4 and 5. Leaving both out takes the
  // whole file, while a length of 7 from a 6-byte file is refused, not cut short.
  EXPECT_EQ(CompileOne("resource 'PICT' 128 { file \"pic.bin\" offset 2 length 3 }", folder.path()),
            (std::vector<std::uint8_t>{3, 4, 5}));
  EXPECT_EQ(CompileOne("resource 'PICT' 129 { file \"pic.bin\" }", folder.path()).size(), 6u);
  Compiler c;
  EXPECT_THROW(
      c.AddSource("resource 'PICT' 1 { file \"pic.bin\" length 7 }", "t.rdef", folder.path()),
      rescomp::CompileError);
}

TEST(ResourceCompiler, BadSourceIsRefusedWithFileAndLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"resource 'STR#' 1 {\n 2 \"b\"\n 1 \"a\"\n}", "t.rdef:3: item 1 comes after item 2"},
      {"resource 'STR ' 1 {\n \"abc\n}", "t.rdef:2: text not closed on its line"},
      {"resource 'STR ' 1 {\n \"a\"\n", "t.rdef:1: '{' is never closed"},
      {"}\n", "t.rdef:1: '}' without '{'"},
      {"hello\n", "t.rdef:1: a 'resource' statement was expected"},
      {"resource 'STR' 1 { \"a\" }", "t.rdef:1: resource takes a four-character type"},
      {"resource 'DATA' 40000 { u8 1 }", "t.rdef:1: resource ids run from -32768 to 32767"},
      {"resource 'DATA' 1 bold { u8 1 }", "t.rdef:1: 'bold' is not a resource attribute"},
      {"resource 'DATA' 1", "t.rdef:1: the resource's body is missing"},
      {"resource 'DATA' 1 {\n i24 3\n}", "t.rdef:2: unknown field 'i24'"},
      {"resource 'DATA' 1 {\n u8 256\n}", "t.rdef:2: '256' does not fit 8 bits"},
      {"resource 'DATA' 1 {\n i16 -32769\n}", "does not fit 16 bits"},
      {"resource 'DATA' 1 {\n i16 12a\n}", "t.rdef:2: '12a' is not a number"},
      {"resource 'DATA' 1 {\n hex 012\n}", "t.rdef:2: hex ends with half a byte"},
      {"resource 'DATA' 1 {\n pfield 3 \"abc\"\n}", "longer than its field"},
      {"resource 'STR ' 1 { \"\xE2\x98\x83\" }",
       "t.rdef:1: character U+2603 has no Mac Roman code"},
      {"resource 'STR ' 1 { \"\xC3\" }", "malformed UTF-8"},
      {"resource 'STR ' 1 { \"\\q\" }", "unknown escape \\q"},
      {"resource 'CURS' 1 {\n art {\n ....\n }\n}", "t.rdef:2: 'art' needs 16 rows, not 1"},
      {"resource 'PAT ' 1 { art {\n X.X.X.X.\n .X.X.X.X\n X.X.X.X.\n .X.X.X.X\n X.X.X.X.\n"
       " .X.X.X.X\n X.X.X.X.\n .X.X.Q.X\n } }",
       "t.rdef:9: 'Q' is not one of"},
      {"resource 'MENU' 1 {\n item \"A\" cmd 3\n}",
       "t.rdef:2: 'MENU' items have no command numbers"},
      {"resource 'CMNU' 1 {\n item \"A\" colour 3\n}", "'colour' is not an item attribute"},
      {"resource 'CMNU' 1 {\n item \"A\" style\n}", "t.rdef:2: style needs a number"},
      {"resource 'View' 1 {\n view \"T\" {\n  size 1 2\n }\n}",
       "t.rdef:3: 'size' is not part of a view"},
      {"resource 'DATA' 1 {\n file \"no-such-file.bin\"\n}", "t.rdef:2: cannot read"},
      {"resource 'DATA' 1 {\n list i16 {\n  i8 1\n }\n}", "t.rdef:3: a list holds 'item { ... }'"},
  };
  for (const Case& c : cases)
    EXPECT_NE(CompileError(c.source).find(c.message), std::string::npos)
        << c.source << "\n  gave: " << CompileError(c.source);

  // One character over what a string with a one-byte length can hold.
  const std::string longText(256, 'x');
  EXPECT_NE(CompileError("resource 'STR ' 1 { \"" + longText + "\" }").find("at most 255"),
            std::string::npos);
}

TEST(ResourceCompiler, DuplicateAcrossSourcesNamesTheFirst) {
  Compiler c;
  c.AddSource("resource 'STR ' 1 { \"a\" }", "a.rdef", {});
  try {
    c.AddSource("\nresource 'STR ' 1 { \"b\" }", "b.rdef", {});
    // Reached when AddSource does not throw; without it, an accepted duplicate would pass
    // unnoticed.
    ADD_FAILURE() << "duplicate accepted";
  } catch (const rescomp::CompileError& e) {
    EXPECT_STREQ(e.what(), "b.rdef:2: resource 'STR ' 1 is already defined at a.rdef:1");
  }
}

// The compiler as the build runs it.
struct RunResult {
  // The exit code, or -1 if the process could not be started or did not exit normally.
  int status;
  std::string output;
};
// Runs the tool through the shell and waits for it. Error output is merged into standard output,
// so the caller can search the messages. The pipe is read until it is empty before pclose, which
// then collects the status.
RunResult RunCompiler(const std::string& args) {
  RunResult r{-1, {}};
  FILE* p = popen((std::string(ORB_RESCOMP_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) r.output.append(buffer, n);
  const int status = pclose(p);
  // The value from pclose packs the exit code with other details, so it is unpacked; a process
  // ended by a signal has no exit code and gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ResourceCompilerTool, FailsTheBuildOnBadSourceAndWritesOnGood) {
  tb::testing::TempFolder folder;
  const std::string good = folder.WriteText("good.rdef", "resource 'STR#' 7 {\n 2 \"two\"\n}\n");
  const std::string bad = folder.WriteText("bad.rdef", "resource 'STR#' 8 {\n\n u8 1\n}\n");
  const std::string out = (folder.path() / "out.rsrc").string();

  // One bad source fails the whole run: no output file may appear, even though the other source is
  // good.
  RunResult r = RunCompiler("-o " + out + " " + good + " " + bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("bad.rdef:3: 'u8' is not a number"), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(out));

  r = RunCompiler("-o " + out + " " + good);
  // Stops here on failure, since the rest of the test reads the file this run should have written.
  ASSERT_EQ(r.status, 0) << r.output;
  const tb::ResFileRef ref = tb::OpenResFile(out);
  ASSERT_NE(ref, tb::kNoResFile);
  tb::Str255 text;
  // Asks for string 2 of list 7. The source gave no item 1, so finding "two" here shows that the
  // gap kept its place in the written file.
  tb::GetIndString(text, 7, 2);
  EXPECT_EQ(text.Str(), "two");
  tb::CloseResFile(ref);

  // No arguments gives 2, distinct from the 1 of a bad source, so a build can tell a wrong call
  // from a wrong input.
  EXPECT_EQ(RunCompiler("").status, 2);  // usage
}

}  // namespace
}  // namespace rescomp
