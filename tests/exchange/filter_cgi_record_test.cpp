// The engine's records of the export's calls: a call recorded straight
// from its arguments gives the bytes of the call read into its arrays and
// written out, for every kind of argument, and a record read in place
// answers what the decoded call holds.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "filters/cgi_calls.h"

namespace {

// Takes the longer of the two routes: the arguments are first unpacked into the arrays of a
// CgiCall, and the record is then written from those arrays. An index that ReadCgiCall refuses
// gives an empty vector.
std::vector<std::uint8_t> ThroughCall(int index, ...) {
  va_list args;
  va_start(args, index);
  CgiCall call;
  // The answer is kept in a variable rather than returned at once, because va_end has to run
  // whether or not the index is known.
  const bool known = ReadCgiCall(index, args, &call);
  va_end(args);
  std::vector<std::uint8_t> out;
  if (known) AppendCgiRecord(call, out);
  return out;
}

// Takes the short route, with no CgiCall in between. A refused index, or a store that does not
// hold exactly one record, gives an empty vector. The bytes are copied out because the store ends
// with this function.
std::vector<std::uint8_t> Direct(int index, ...) {
  va_list args;
  va_start(args, index);
  CgiRecordStore store;
  const bool known = RecordCgiCall(index, args, &store);
  va_end(args);
  if (!known || store.size() != 1) return {};
  return std::vector<std::uint8_t>(store.Data(0), store.Data(0) + store.Size(0));
}

// Both records of one call, made from the same arguments.
struct Records {
  std::vector<std::uint8_t> call;
  std::vector<std::uint8_t> direct;
};
// The arguments are taken by value, so arrays arrive as pointers and both routes start a fresh
// va_list over the same values. Their types must be those the signature reads, since nothing
// converts them behind the ellipsis; hence the typed null pointers and the std::uintptr_t values
// in the cases.
template <class... A>
Records Both(int index, A... args) {
  return {ThroughCall(index, args...), Direct(index, args...)};
}

TEST(FilterCgiRecord, ADirectRecordIsTheCallsRecordForEveryKindOfArgument) {
  const double points[6] = {1.5, -2, 3.25, 4, 1e9, -1e-9};
  const CgiPolygonSetItem items[3] = {{1, 2, 1}, {3, 4, 1}, {5, 6, 3}};
  const std::uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The count of 70 goes past the 64 letters written below, so both routes must settle on the same
  // length for a count that is too large.
  CgiFontName longName{70, {}};
  std::memset(longName.name, 'F', 64);
  CgiFontName shortName{5, "Sans"};  // the count takes the final zero too
  // Two rows of three cells at three bytes a cell, 18 bytes in all, which matches the 3, 2 and 8
  // bits passed with the cell array.
  const std::uint8_t pixels[2 * 3 * 3] = {1,  2,  3,  4,  5,  6,  7,  8,  9,
                                          10, 11, 12, 13, 14, 15, 16, 17, 18};
  struct Case {
    const char* name;
    Records records;
  };
  const Case cases[] = {
      {"real", Both(149, 2.5)},
      {"colour", Both(150, 10, 20, 300)},
      {"no arguments", Both(6)},
      {"points", Both(96, 3, points)},
      {"no point address", Both(96, 3, static_cast<const double*>(nullptr))},
      {"negative count", Both(97, -2, points)},
      {"polygon set", Both(106, 3, items)},
      {"four reals", Both(58, points)},
      {"four reals without an address", Both(58, static_cast<const double*>(nullptr))},
      {"two reals and a real", Both(110, points, 7.5)},
      {"pattern", Both(178, 1, 8, 8, 1, pattern)},
      {"no pattern", Both(178, 1, 8, 8, 1, static_cast<const std::uint8_t*>(nullptr))},
      {"long font name", Both(208, &longName)},
      {"short font name", Both(208, &shortName)},
      {"text", Both(100, points, 1, "Orbidraft")},
      {"no text", Both(100, points, 1, static_cast<const char*>(nullptr))},
      {"layer", Both(255, 3, "walls")},
      {"cell array", Both(107, points, 3, 2, 8, 1, pixels)},
      {"cell array without rows", Both(107, points, 3, 0, 8, 1, pixels)},
      {"texts and addresses",
       Both(302, "target", "", 0, std::uintptr_t(0x1234), std::uintptr_t(9))},
      {"three texts", Both(315, "a", "bc", "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two empty vectors would compare equal, so a call that both routes refused would pass the
    // comparison below without this check.
    ASSERT_FALSE(c.records.call.empty());
    EXPECT_EQ(c.records.direct, c.records.call);
  }
  // An index without a signature records nothing either way.
  EXPECT_TRUE(Both(3, 1).direct.empty());
}

TEST(FilterCgiRecord, ARecordReadInPlaceAnswersWhatItsDecodedCallHolds) {
  const double points[6] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t pixels[6] = {9, 8, 7, 6, 5, 4};
  // Between them the records hold numbers, pixel bytes, texts and addresses, and the last is of a
  // call without arguments, where the counts can be zero.
  const std::vector<std::vector<std::uint8_t>> records = {
      Direct(107, points, 1, 2, 8, 1, pixels),
      Direct(302, "t", "u", 0, std::uintptr_t(5), std::uintptr_t(6)), Direct(96, 3, points),
      Direct(7)};
  for (const auto& r : records) {
    // Without a call to fill, decoding only checks the record. That comes first because the view
    // below is given no size and so cannot check the length itself.
    ASSERT_TRUE(DecodeCgiRecord(r.data(), r.size(), nullptr));
    CgiCall call;
    DecodeCgiRecord(r.data(), r.size(), &call);
    const CgiRecordView view(r.data());
    EXPECT_EQ(view.Index(), call.index);
    // Each count is asserted before its loop, so that a wrong count stops the test instead of
    // comparing arguments that one side does not have.
    ASSERT_EQ(view.IntCount(), call.ints.size());
    for (std::size_t k = 0; k < call.ints.size(); ++k) EXPECT_EQ(view.Int(k), call.ints[k]);
    ASSERT_EQ(view.RealCount(), call.reals.size());
    for (std::size_t k = 0; k < call.reals.size(); ++k) EXPECT_EQ(view.Real(k), call.reals[k]);
    ASSERT_EQ(view.TextCount(), call.texts.size());
    for (std::size_t k = 0; k < call.texts.size(); ++k) EXPECT_EQ(view.Text(k), call.texts[k]);
    ASSERT_EQ(view.ByteCount(), call.bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(view.Bytes(), view.Bytes() + view.ByteCount()), call.bytes);
    // Arguments beyond the counts read as nothing.
    EXPECT_EQ(view.Int(call.ints.size()), 0);
    EXPECT_EQ(view.Real(call.reals.size()), 0.0);
    EXPECT_TRUE(view.Text(call.texts.size()).empty());
  }
}

}  // namespace
