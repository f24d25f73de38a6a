/*
 * Keeps one current UserInteraction behind a file-local pointer that is never null, because
 * setting null puts the built-in cancelling one back; installed objects stay the caller's.
 */
#include "platform/framework/user_interaction.h"

#include "platform/failures/failures.h"

namespace fw {
namespace {
NoUserInteraction gNoInteraction;
UserInteraction* gInteraction = &gNoInteraction;
}  // namespace

UserInteraction& GetUserInteraction() { return *gInteraction; }

UserInteraction* SetUserInteraction(UserInteraction* interaction) {
  UserInteraction* previous = gInteraction;
  gInteraction = interaction ? interaction : &gNoInteraction;
  return previous;
}

void FailCancelled() { throw tb::FailureError(tb::kNoErr, tb::kCancelledMessage); }

}  // namespace fw
