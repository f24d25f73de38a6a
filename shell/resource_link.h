// TVlLibLink: a behaviour of the application that lets another program edit
// the resources of this program's own resource file while it runs, through
// six inter-program events (command numbers 990 to 995): nothing, add,
// replace the data, remove, change id and name, write the file. Every other
// event passes on. Events reach the application through DispatchAppleEvent,
// which maps (class, id) to a command number by 'aedt' 128 and answers
// failures in the reply's 'errn'.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/events/apple_events.h"
#include "platform/framework/behavior.h"

namespace fw {
class TApplication;
}

// The command numbers of the resource link.
inline constexpr fw::CommandNumber cLinkNothing = 990;
inline constexpr fw::CommandNumber cLinkAddResource = 991;
inline constexpr fw::CommandNumber cLinkReplaceResource = 992;
inline constexpr fw::CommandNumber cLinkRemoveResource = 993;
inline constexpr fw::CommandNumber cLinkChangeIdAndName = 994;
inline constexpr fw::CommandNumber cLinkWriteFile = 995;

// Data over this size is refused by a replace (-108, nothing changed).
inline constexpr std::size_t kMaxLinkDataSize = 16u * 1024u * 1024u;

// The parameter keywords and types.
inline constexpr tb::AEKeyword keyLinkType = fw::MakeID("RTYP");
inline constexpr tb::AEKeyword keyLinkId = fw::MakeID("RID ");
inline constexpr tb::AEKeyword keyLinkAttributes = fw::MakeID("ATTR");
inline constexpr tb::AEKeyword keyLinkData = fw::MakeID("DATA");
inline constexpr tb::AEKeyword keyLinkNewId = fw::MakeID("ID  ");
inline constexpr tb::AEKeyword keyLinkNewName = fw::MakeID("NAME");
inline constexpr tb::AEKeyword keyErrorNumber = fw::MakeID("errn");
inline constexpr tb::DescType typeLinkResType = fw::MakeID("RSRC");
inline constexpr tb::DescType typeShortInteger = fw::MakeID("shor");
inline constexpr tb::DescType typeLinkData = fw::MakeID("data");
inline constexpr tb::DescType typeText = fw::MakeID("TEXT");

class TVlLibLink : public fw::TBehavior {
  ORB_FW_DECLARE_CLASS(TVlLibLink)
 public:
  TVlLibLink() { IVlLibLink(fw::MakeID("vlnk")); }
  virtual void IVlLibLink(fw::IDType identifier) { IBehavior(identifier); }
  bool DoAppleEvent(fw::CommandNumber command, const tb::AppleEvent& event,
                    tb::AppleEvent& reply) override;
};

// Hands an event to the application: its command number from 'aedt' 128
// (an event it does not list answers errAEEventNotHandled), then the
// application's behaviours. A failure raised meanwhile is answered as its
// code; the result also goes into the reply's 'errn' unless one is there.
std::int16_t DispatchAppleEvent(fw::TApplication& app, const tb::AppleEvent& event,
                                tb::AppleEvent& reply);
// The command number 'aedt' 128 gives an event's (class, id); 0 when none.
fw::CommandNumber AppleEventCommand(std::uint32_t eventClass, std::uint32_t eventId);

// Lets other programs of this user send events through the owner-only
// hand-over socket (request -1237): each is read whole (a damaged or
// oversized one is answered with its error in 'errn' and goes nowhere),
// dispatched to the application, and its reply sent back.
void InstallAppleEventHandOver();
// The work of one -1237 request: the flattened reply to a flattened event.
std::vector<std::uint8_t> AnswerFlattenedAppleEvent(const std::vector<std::uint8_t>& event);
