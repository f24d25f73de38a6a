/*
 * Checks that a failure travels as a FailureError with its code, message and detail, that the Fail
 * helpers raise one only for a bad value, and that cleanup guards react to it.
 */
#include "platform/failures/failures.h"
#include "platform/failures/last_errors.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(Failures, CarryCodeAndMessage) {
  try {
    Failure(kFnfErr, 0x00820005, "drawing.OBX");
    FAIL();
  } catch (const FailureError& f) {
    EXPECT_EQ(f.code(), kFnfErr);
    EXPECT_EQ(f.message(), 0x00820005);
    EXPECT_EQ(f.detail(), "drawing.OBX");
    EXPECT_FALSE(f.IsCancel());
  }
}

TEST(Failures, DefaultMessageAndCancel) {
  try {
    Failure(kMemFullErr);
  } catch (const FailureError& f) {
    EXPECT_EQ(f.message(), kDefaultFailureMessage);
  }
  // Either half marks a cancel: here the message with code 0, further down the code with message
  // 0.
  try {
    Failure(0, kCancelledMessage);
  } catch (const FailureError& f) {
    EXPECT_TRUE(f.IsCancel());
  }
  EXPECT_TRUE(FailureError(kUserCanceledErr, 0).IsCancel());
}

TEST(Failures, Raisers) {
  EXPECT_NO_THROW(FailOSErr(kNoErr));
  // CatchFailure gives back the code of the failure raised inside the callable, or kNoErr when
  // nothing was raised.
  EXPECT_EQ(CatchFailure([] { FailOSErr(kParamErr); }), kParamErr);
  int* none = nullptr;
  int some = 1;
  EXPECT_EQ(CatchFailure([&] { FailNIL(none); }), kMemFullErr);
  EXPECT_EQ(CatchFailure([&] { FailNIL(&some); }), kNoErr);
  SetMemError(kMemFullErr);
  EXPECT_EQ(CatchFailure([] { FailMemError(); }), kMemFullErr);
  // The last error outlives the call, so it is cleared to keep it from later checks.
  SetMemError(kNoErr);
  SetResError(kResNotFound);
  EXPECT_EQ(CatchFailure([] { FailResError(); }), kResNotFound);
  SetResError(kNoErr);
}

TEST(Failures, CleanupRunsOnlyOnFailure) {
  int cleaned = 0, always = 0;
  {
    OnFailure c([&] { ++cleaned; });
    ScopeExit e([&] { ++always; });
  }
  EXPECT_EQ(cleaned, 0);
  EXPECT_EQ(always, 1);
  EXPECT_EQ(CatchFailure([&] {
              OnFailure c([&] { ++cleaned; });
              Failure(kIoErr);
            }),
            kIoErr);
  EXPECT_EQ(cleaned, 1);
}

}  // namespace
}  // namespace tb
