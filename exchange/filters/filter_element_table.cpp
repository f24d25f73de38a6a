/*
 * Decides what one element of the stream does. A table joins element ids to handlers and masks of
 * state bits, and FindElementHandler returns the handler if the driver's state word shares a bit
 * with the mask, else one that does nothing. A handler may move the state word, which decides what
 * later elements may do, hand the record to the current import translator, write to the reply
 * buffer, or have no effect. Where a handler both moves the word and calls the translator, the
 * word changes first. The word lives in the open driver, whose presence FilterDriverEntry checks
 * before it runs a handler.
 */
#include "exchange/filters/filter_element_table.h"

#include <algorithm>
#include <cstring>

#include "exchange/filters/filter_driver.h"
#include "exchange/filters/filter_import_translator.h"
#include "exchange/filters/filter_record.h"

namespace {

// Gives a reference, so Set, Add and Remove write straight into the open driver's state. Without a
// driver it refers to a local static, and a write then reaches no driver.
std::int32_t& Word() {
  static std::int32_t none = -1;
  FilterDriverState* d = FilterDriverCurrentState();
  return d ? d->stateWord : none;
}
// Replaces the whole word, so bits added earlier go too: 0x28, a picture body with an open figure,
// becomes 0x10 after Set(kPictureEnded). Add and Remove touch just the bits they are given.
void Set(std::int32_t word) { Word() = word; }
void Add(std::int32_t bits) { Word() |= bits; }
void Remove(std::int32_t bits) { Word() &= ~bits; }

// Runs the step at once, before returning, so the lambdas below may capture the record by
// reference. With no current import the step is skipped, while a state change made before it
// stays. An exception from the step travels on to FilterDriverEntry, which catches it.
template <class Step>
void Pass(Step step) {
  if (FilterImportTranslator* t = CurrentFilterImport()) step(*t);
}
void Device(const FilterElementView& r) {
  // The device step takes a pointer because CloseFilterDriver calls it with null when it has no
  // record; from here the pointer is never null.
  Pass([&](FilterImportTranslator& t) { t.TranslateDeviceStep(&r); });
}
void Segment(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslateSegmentStep(r); });
}
void Descriptor(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslatePictureDescriptorStep(r); });
}
void Control(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslateControlStep(r); });
}
void Attribute(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslateAttributeStep(r); });
}
void Primitive(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslatePrimitiveStep(r); });
}
void Own(const FilterElementView& r) {
  Pass([&](FilterImportTranslator& t) { t.TranslateOwnElementStep(r); });
}

// ---- Delimiters -------------------------------------------------------------------------

void d_opdv(const FilterElementView& r) {
  // Mask 0x0001 admits this from the word 1. The word is already 2 when the translator is called,
  // so code that reads it during the step sees an open device.
  Set(kDeviceOpen);
  Device(r);
}
void d_cldv(const FilterElementView& r) {
  // Mask 0x007E admits the words 2, 4, 8 and 16 but not 1, so a second close of the device does
  // nothing. Since the word is 1 afterwards, CloseFilterDriver adds no device step of its own.
  Set(kDriverOpen);
  Device(r);
}
// Mask 0x0012 admits the words 2 and 16, so another picture may follow an ended one on the same
// device. The translator is not called here, nor for d_begpb and d_endp; they change just the
// word.
void d_begp(const FilterElementView&) { Set(kPictureDescriptor); }
// Mask 0x0004 asks for the descriptor bit, so a picture takes the word through 4, 8 and 16 in that
// order.
void d_begpb(const FilterElementView&) { Set(kPictureBody); }
// Also ends what was still open inside the body: 0x128, with a figure and a protected region,
// becomes 0x10.
void d_endp(const FilterElementView&) { Set(kPictureEnded); }
void d_begseg(const FilterElementView& r) {
  // The old word picks the segment state, and the first matching test wins. From 8 the word
  // becomes 0x1000; from 0x28 it becomes 0x1000 as well, since Set drops the figure bit.
  const std::int32_t w = Word();
  if (w & kDeviceOpen) {
    Set(kSegmentInDevice);
  } else if (w & kPictureDescriptor) {
    Set(kSegmentInDescriptor);
  } else if (w & kPictureBody) {
    Set(kSegmentInBody);
  }
  // Runs even when none of the three tests matched. With the word 1, which mask 0x3FFF admits, the
  // state stays 1 and the translator still gets the record.
  Segment(r);
}
void d_endseg(const FilterElementView& r) {
  const std::int32_t w = Word();
  // The comparison is exact, unlike the bit tests in d_begseg: 0x1000 goes back to 8, but a word
  // that carries a further bit, such as 0x1100, is left as it is. Testing the saved copy w keeps
  // the three lines independent of each other's Set.
  if (w == kSegmentInDevice) Set(kDeviceOpen);
  if (w == kSegmentInDescriptor) Set(kPictureDescriptor);
  if (w == kSegmentInBody) Set(kPictureBody);
  Segment(r);
}
void d_begf(const FilterElementView& r) {
  // The body bit stays beside the new one, 8 becoming 0x28. Elements whose mask lacks 0x20 are
  // therefore still admitted in a figure: d_tx has 0x9D08, and 0x28 & 0x9D08 is 8.
  Add(kInFigure);
  Device(r);
}
void d_endf(const FilterElementView& r) {
  // Mask 0x9C20 holds the figure bit and the segment bits but not 8, so in a plain body this end
  // element falls to d_noop.
  Remove(kInFigure);
  Device(r);
}
// The region bits lie on top of the current state and the translator is not told: 8 becomes 0x108,
// and d_endpr gives back 8. Nesting is not counted, so after two begins one end clears the bit.
void d_begpr(const FilterElementView&) { Add(kProtectedRegion); }
void d_endpr(const FilterElementView&) { Remove(kProtectedRegion); }
// From the body the word becomes 0x2008. Mask 0x2000 lets d_endpt run just while this bit is set.
void d_begpt(const FilterElementView&) { Add(kPatchDefinition); }
void d_endpt(const FilterElementView&) { Remove(kPatchDefinition); }
// Opens the way for the rows whose mask is 0x4000, such as ds_btrm and d_endbtr, which need this
// bit.
void d_begbtr(const FilterElementView&) { Add(kBlockTextRegion); }
void d_endbtr(const FilterElementView&) { Remove(kBlockTextRegion); }
// Mask 0x0002 asks for the device bit, and the word goes from 2 to 0x82. Descriptor elements with
// mask 0x0084, such as ds_csm, share bit 0x80 with it, so they can be handled before a picture
// begins.
void d_begdr(const FilterElementView&) { Add(kDefaultsReplacement); }
// During the replacement the word is 0x82, so bit 2 still satisfies the first row of this id, mask
// 0x0002. Taking 0x80 away gives back 2.
void ds_enddr(const FilterElementView&) { Remove(kDefaultsReplacement); }

// ---- Picture descriptor and control -------------------------------------------------------

void ds_csm(const FilterElementView& r) {
  std::int16_t mode = 0;
  // The mode is stored before the descriptor step, so code that asks for it during the step gets
  // the new one. If the read fails the old mode stays, and the record is passed on all the same.
  // The value is stored without a range check.
  if (r.Read(0, &mode)) SetFilterDriverColourSelectionMode(mode);
  Descriptor(r);
}
void ds_lws(const FilterElementView& r) { Descriptor(r); }
void ds_ews(const FilterElementView& r) { Descriptor(r); }
void ds_dvwn(const FilterElementView& r) { Descriptor(r); }
void ds_bgc(const FilterElementView& r) { Descriptor(r); }
// Its mask is 0x0004, not 0x0084 as for the neighbouring descriptor elements, so with the word
// 0x82 of a defaults replacement this one is passed over.
void ds_dvvp(const FilterElementView& r) { Descriptor(r); }
void ds_vpsm(const FilterElementView& r) { Descriptor(r); }
void ds_vpm(const FilterElementView& r) { Descriptor(r); }
// Answers without the translator: up to 48 zero bytes go to the start of the reply buffer, fewer
// if the buffer is smaller. The entry's return value stays 0.
void dq_dvvp(const FilterElementView&) {
  const std::uint8_t zeros[48] = {};
  CopyToReplyBuffer(zeros, sizeof zeros);
}
// Mask 0x9D88 holds the bits for body, defaults replacement, protected region and segments, so
// this and ds_tran reach the control step in those states but not in a plain descriptor, where the
// word is 4.
void ds_axc(const FilterElementView& r) { Control(r); }
void ds_tran(const FilterElementView& r) { Control(r); }

// ---- Primitives ------------------------------------------------------------------------

void d_pl(const FilterElementView& r) { Primitive(r); }
// The primitive handlers are alike because the translator gets nothing but the record and has to
// tell the elements apart from it. Which of them may run in a given state is settled by their
// masks, not here.
void d_dpl(const FilterElementView& r) { Primitive(r); }
void d_tx(const FilterElementView& r) { Primitive(r); }
void d_rtx(const FilterElementView& r) { Primitive(r); }
void d_pg(const FilterElementView& r) { Primitive(r); }
void d_pgs(const FilterElementView& r) { Primitive(r); }
void d_ca(const FilterElementView& r) { Primitive(r); }
// This id has two rows, and the lookup takes the first, whose mask 0xBD28 includes the patch bit
// 0x2000. The second has 0x9D28 without it.
void d_gdp(const FilterElementView& r) { Primitive(r); }
void d_rect(const FilterElementView& r) { Primitive(r); }
void d_circ(const FilterElementView& r) { Primitive(r); }
void d_ca3(const FilterElementView& r) { Primitive(r); }
void d_ca3c(const FilterElementView& r) { Primitive(r); }
void d_cac(const FilterElementView& r) { Primitive(r); }
void d_ellip(const FilterElementView& r) { Primitive(r); }
void d_ea(const FilterElementView& r) { Primitive(r); }
void d_eac(const FilterElementView& r) { Primitive(r); }

// ---- Attributes ------------------------------------------------------------------------

#define ORB_ATTRIBUTE_HANDLER(name) \
  void name(const FilterElementView& r) { Attribute(r); }
// Each line defines a plain function that forwards its record to the attribute step. An element
// that needs work of its own, as ds_csm does, has to leave this list and get a written body.
// ds_chh serves two ids, (5, 15) and (5, 250), so a change to it affects both.
ORB_ATTRIBUTE_HANDLER(ds_ln)
ORB_ATTRIBUTE_HANDLER(ds_lw)
ORB_ATTRIBUTE_HANDLER(ds_plc)
ORB_ATTRIBUTE_HANDLER(ds_chsp)
ORB_ATTRIBUTE_HANDLER(ds_txc)
ORB_ATTRIBUTE_HANDLER(ds_chh)
ORB_ATTRIBUTE_HANDLER(ds_chup)
ORB_ATTRIBUTE_HANDLER(ds_txp)
ORB_ATTRIBUTE_HANDLER(ds_txal)
ORB_ATTRIBUTE_HANDLER(ds_chsi)
ORB_ATTRIBUTE_HANDLER(ds_fai)
ORB_ATTRIBUTE_HANDLER(ds_fais)
ORB_ATTRIBUTE_HANDLER(ds_fac)
ORB_ATTRIBUTE_HANDLER(ds_fahi)
ORB_ATTRIBUTE_HANDLER(ds_fapi)
ORB_ATTRIBUTE_HANDLER(ds_edi)
ORB_ATTRIBUTE_HANDLER(ds_e)
ORB_ATTRIBUTE_HANDLER(ds_ew)
ORB_ATTRIBUTE_HANDLER(ds_ec)
ORB_ATTRIBUTE_HANDLER(ds_evis)
ORB_ATTRIBUTE_HANDLER(ds_pt)
ORB_ATTRIBUTE_HANDLER(ds_ct)
ORB_ATTRIBUTE_HANDLER(ds_asf)
#undef ORB_ATTRIBUTE_HANDLER

// ---- The engine's own elements ---------------------------------------------------------------

void d_begdata(const FilterElementView& r) { Own(r); }
// d_begdata and d_enddata set no state bit, so the table does not enforce their order: mask 0x9D88
// admits d_data in a picture body whether or not d_begdata came before it.
void d_data(const FilterElementView& r) { Own(r); }
void d_enddata(const FilterElementView& r) { Own(r); }
void ds_fm(const FilterElementView& r) { Own(r); }
// Sets no state bit either, so the elements that follow are matched against the same word as
// before.
void d_beglay(const FilterElementView& r) { Own(r); }
void d_endlay(const FilterElementView& r) { Own(r); }
void ds_lvis(const FilterElementView& r) { Own(r); }

// ---- Inquiries --------------------------------------------------------------------------------

void ReplyInquiryCounters(const FilterElementView&) {
  // The counters are copied from the driver's state, so this handler needs neither the record nor
  // an import.
  FilterDriverState* d = FilterDriverCurrentState();
  if (!d) return;
  // Each part is written at the start of the reply, one after the other.
  CopyToReplyBuffer(&d->pendingCount, 4);
  CopyToReplyBuffer(d->inquiryBlock, 8);
  // With a reply buffer of 8 bytes or more, bytes 0 to 3 end up as secondCount and bytes 4 to 7 as
  // the second half of inquiryBlock. The order of the copies decides what is left.
  CopyToReplyBuffer(&d->secondCount, 4);
}
void ReplyInquiryQueue(const FilterElementView& r) {
  FilterDriverState* d = FilterDriverCurrentState();
  if (!d) return;
  // Starts at 0, so a read that stores nothing counts as a request for no entries.
  std::int32_t asked = 0;
  r.Read(0, &asked);
  // Keeps the count between 0 and pendingCount: 5 asked with 3 pending gives 3, and a negative
  // number gives 0. It is fixed before the loop because the loop lowers pendingCount.
  const std::int32_t n = std::max(0, std::min(asked, d->pendingCount));
  // The count remains in the reply when n is 0. Otherwise the block copies in the loop start at
  // the same byte and cover it.
  CopyToReplyBuffer(&n, 4);
  for (std::int32_t i = 0; i < n; ++i) {
    // Each entry answered is taken off the count, so 3 answered from 3 pending leaves 0 and the
    // next request gets none.
    --d->pendingCount;
    // The queue holds no entries of its own: the block stands for each.
    CopyToReplyBuffer(d->inquiryBlock, 8);
  }
}
void ResetInquiryCounters(const FilterElementView&) {
  FilterDriverState* d = FilterDriverCurrentState();
  if (!d) return;
  // The two counts and the block go back to the values OpenFilterDriver gives them. The reply
  // buffer is not cleared, so bytes of an earlier answer stay there.
  d->pendingCount = 0;
  d->secondCount = 0;
  std::memset(d->inquiryBlock, 0, sizeof d->inquiryBlock);
  d->replyValue = 0;
}

// Serves two ids, (6, 1) and (9, 6), so a body added here would run for both.
void d_empty(const FilterElementView&) {}

// ---- Handlers without an effect --------------------------------------------------------
void d_apd(const FilterElementView&) {}
// The handlers from d_apd to ds_vrp leave the state word, the reply and the translator alone, so
// the entry answers 0 as it does for an unknown id. Their rows still let FindElementEntry return a
// name and a mask for the id instead of null.
void d_atx(const FilterElementView&) {}
void d_begctp(const FilterElementView&) {}
void d_begeff(const FilterElementView&) {}
// The begin and end handlers in this group add no state bit, so what stands between them is
// treated as if it were not enclosed. With the word 8, d_beggrp leaves 8, and a d_rect after it
// still reaches the primitive step.
void d_beggrp(const FilterElementView&) {}
void d_begsym(const FilterElementView&) {}
void d_btpb(const FilterElementView&) {}
void d_btpbl(const FilterElementView&) {}
void d_btx(const FilterElementView&) {}
// d_cacc and d_cacr stop here, while d_cac and d_ca3c go on to the primitive step under the same
// mask, 0x9D28.
void d_cacc(const FilterElementView&) {}
void d_cacr(const FilterElementView&) {}
void d_clf(const FilterElementView&) {}
// Unlike d_begseg, this neither moves the word to a segment state nor calls the segment step.
void d_cpyseg(const FilterElementView&) {}
void d_endctp(const FilterElementView&) {}
void d_endeff(const FilterElementView&) {}
void d_endgrp(const FilterElementView&) {}
void d_endsym(const FilterElementView&) {}
void d_insobj(const FilterElementView&) {}
void d_mfdsc(const FilterElementView&) {}
void d_mfver(const FilterElementView&) {}
void d_msg(const FilterElementView&) {}
void d_pm(const FilterElementView&) {}
void d_ptw(const FilterElementView&) {}
void d_rpa(const FilterElementView&) {}
void d_setup(const FilterElementView&) {}
void d_spa(const FilterElementView&) {}
void ds_EPSmode(const FilterElementView&) {}
void ds_achsi(const FilterElementView&) {}
void ds_bgstyle(const FilterElementView&) {}
void ds_bkgstyle(const FilterElementView&) {}
void ds_btadv(const FilterElementView&) {}
// The ds_bt handlers fall into two groups by mask. ds_btrm, ds_btre, ds_btra and ds_btlf need the
// block text bit 0x4000; the others have 0x1C08, the body and segment bits.
void ds_btel(const FilterElementView&) {}
void ds_btlf(const FilterElementView&) {}
void ds_btpha(const FilterElementView&) {}
void ds_btpi(const FilterElementView&) {}
void ds_btplha(const FilterElementView&) {}
void ds_btplsp(const FilterElementView&) {}
void ds_btplva(const FilterElementView&) {}
void ds_btps(const FilterElementView&) {}
void ds_btpt(const FilterElementView&) {}
void ds_btpva(const FilterElementView&) {}
void ds_btra(const FilterElementView&) {}
void ds_btre(const FilterElementView&) {}
void ds_btrm(const FilterElementView&) {}
void ds_btwsp(const FilterElementView&) {}
void ds_btww(const FilterElementView&) {}
void ds_chc(const FilterElementView&) {}
void ds_chm(const FilterElementView&) {}
void ds_chsl(const FilterElementView&) {}
void ds_chsm(const FilterElementView&) {}
void ds_chxp(const FilterElementView&) {}
void ds_cixp(const FilterElementView&) {}
// ds_clip and ds_clpr do not reach the control step, although ds_axc and ds_tran, with
// neighbouring ids, do. Their mask 0x9C88 also lacks the protected region bit 0x100.
void ds_clip(const FilterElementView&) {}
void ds_clpr(const FilterElementView&) {}
void ds_cp(const FilterElementView&) {}
void ds_cvlx(const FilterElementView&) {}
void ds_dsm(const FilterElementView&) {}
void ds_dssp(const FilterElementView&) {}
void ds_edr(const FilterElementView&) {}
void ds_ejt(const FilterElementView&) {}
void ds_etcn(const FilterElementView&) {}
void ds_etio(const FilterElementView&) {}
void ds_farp(const FilterElementView&) {}
void ds_fl(const FilterElementView&) {}
void ds_flr(const FilterElementView&) {}
void ds_fsm(const FilterElementView&) {}
void ds_ga(const FilterElementView&) {}
void ds_gd(const FilterElementView&) {}
void ds_ge(const FilterElementView&) {}
void ds_go(const FilterElementView&) {}
void ds_gpd(const FilterElementView&) {}
void ds_gpds(const FilterElementView&) {}
void ds_gs(const FilterElementView&) {}
void ds_gtpm(const FilterElementView&) {}
void ds_hsd(const FilterElementView&) {}
void ds_iid(const FilterElementView&) {}
void ds_ip(const FilterElementView&) {}
void ds_ixp(const FilterElementView&) {}
void ds_lcatt(const FilterElementView&) {}
void ds_lest(const FilterElementView&) {}
void ds_letd(const FilterElementView&) {}
// Stands under two ids: (5, 37) with mask 0x0008 and (6, 39) with 0x9D88. In a segment with the
// word 0x1000 just the second matches. ds_lnjt and ds_ejt are paired in the same way, so a body
// given to one of these must suit both ids.
void ds_lnct(const FilterElementView&) {}
void ds_lni(const FilterElementView&) {}
void ds_lnjt(const FilterElementView&) {}
void ds_lnr(const FilterElementView&) {}
void ds_ltcn(const FilterElementView&) {}
void ds_ltio(const FilterElementView&) {}
void ds_mcix(const FilterElementView&) {}
// The first of its two rows has mask 0x0008, so the lookup admits it with the body bit set and not
// in a bare descriptor or segment state.
void ds_mdsize(const FilterElementView&) {}
void ds_mfel(const FilterElementView&) {}
void ds_mk(const FilterElementView&) {}
void ds_mki(const FilterElementView&) {}
void ds_mkr(const FilterElementView&) {}
void ds_mksz(const FilterElementView&) {}
void ds_ml(const FilterElementView&) {}
void ds_mss(const FilterElementView&) {}
void ds_pmc(const FilterElementView&) {}
void ds_popt(const FilterElementView&) {}
void ds_pri(const FilterElementView&) {}
void ds_psz(const FilterElementView&) {}
// Mask 0x0088 asks for the body or the defaults replacement bit; a segment word such as 0x1000
// gives d_noop.
void ds_ptid(const FilterElementView&) {}
void ds_rp(const FilterElementView&) {}
void ds_txf(const FilterElementView&) {}
void ds_txfi(const FilterElementView&) {}
void ds_txi(const FilterElementView&) {}
void ds_txof(const FilterElementView&) {}
void ds_txpr(const FilterElementView&) {}
void ds_txr(const FilterElementView&) {}
void ds_txscm(const FilterElementView&) {}
void ds_txshm(const FilterElementView&) {}
void ds_txst(const FilterElementView&) {}
void ds_txulm(const FilterElementView&) {}
void ds_v(const FilterElementView&) {}
void ds_vip(const FilterElementView&) {}
void ds_vrp(const FilterElementView&) {}

// A row holds the id, the handler, its name and the mask of states in which it may run. One shared
// bit is enough: mask 0x9C08 admits 8 and also 0x108, where the protected region bit is not in the
// mask. Rows run by id for the most part, but the search does not depend on that. What matters is
// the order among rows with the same id, as for (1, 250) or (7, 1): the lookup stops at the first,
// so that row's mask decides.
constexpr FilterElementEntry kTable[] = {
    {FilterElementId(0, 0), d_noop, "d_noop", 0x9C08},
    {FilterElementId(0, 1), d_opdv, "d_opdv", 0x0001},
    {FilterElementId(0, 2), d_cldv, "d_cldv", 0x007E},
    {FilterElementId(0, 3), d_begp, "d_begp", 0x0012},
    {FilterElementId(0, 4), d_begpb, "d_begpb", 0x0004},
    {FilterElementId(0, 5), d_endp, "d_endp", 0x0008},
    {FilterElementId(0, 6), d_begseg, "d_begseg", 0x3FFF},
    {FilterElementId(0, 7), d_endseg, "d_endseg", 0x3FFF},
    {FilterElementId(0, 8), d_begf, "d_begf", 0x9C08},
    {FilterElementId(0, 9), d_endf, "d_endf", 0x9C20},
    {FilterElementId(0, 13), d_begpr, "d_begpr", 0x3FFF},
    {FilterElementId(0, 14), d_endpr, "d_endpr", 0x3FFF},
    {FilterElementId(0, 17), d_begctp, "d_begctp", 0x9C08},
    {FilterElementId(0, 18), d_endctp, "d_endctp", 0x9C08},
    {FilterElementId(0, 249), d_endpt, "d_endpt", 0x2000},
    {FilterElementId(0, 250), d_begpt, "d_begpt", 0x9C08},
    {FilterElementId(0, 251), d_endgrp, "d_endgrp", 0x9C08},
    {FilterElementId(0, 252), d_beggrp, "d_beggrp", 0x9C08},
    {FilterElementId(0, 253), d_endbtr, "d_endbtr", 0x4000},
    {FilterElementId(0, 254), d_begbtr, "d_begbtr", 0x1C08},
    {FilterElementId(0, 255), d_setup, "d_setup", 0x0001},
    {FilterElementId(1, 1), d_mfver, "d_mfver", 0x0002},
    {FilterElementId(1, 2), d_mfdsc, "d_mfdsc", 0x0002},
    {FilterElementId(1, 3), ds_v, "ds_v", 0x0002},
    {FilterElementId(1, 4), ds_ip, "ds_ip", 0x0002},
    {FilterElementId(1, 5), ds_rp, "ds_rp", 0x0002},
    {FilterElementId(1, 6), ds_ixp, "ds_ixp", 0x0002},
    {FilterElementId(1, 7), ds_cp, "ds_cp", 0x0002},
    {FilterElementId(1, 8), ds_cixp, "ds_cixp", 0x0002},
    {FilterElementId(1, 9), ds_mcix, "ds_mcix", 0x0002},
    {FilterElementId(1, 10), ds_cvlx, "ds_cvlx", 0x0002},
    {FilterElementId(1, 11), ds_mfel, "ds_mfel", 0x0002},
    {FilterElementId(1, 12), d_begdr, "d_begdr", 0x0002},
    {FilterElementId(1, 13), ds_fl, "ds_fl", 0x0002},
    {FilterElementId(1, 14), ds_chsl, "ds_chsl", 0x0002},
    {FilterElementId(1, 15), ds_chc, "ds_chc", 0x0002},
    {FilterElementId(1, 250), ds_enddr, "ds_enddr", 0x0002},
    {FilterElementId(1, 250), ds_enddr, "ds_enddr", 0x0080},
    {FilterElementId(2, 2), ds_csm, "ds_csm", 0x0084},
    {FilterElementId(2, 3), ds_lws, "ds_lws", 0x0084},
    {FilterElementId(2, 4), ds_mss, "ds_mss", 0x0084},
    {FilterElementId(2, 5), ds_ews, "ds_ews", 0x0084},
    {FilterElementId(2, 6), ds_dvwn, "ds_dvwn", 0x0084},
    {FilterElementId(2, 7), ds_bgc, "ds_bgc", 0x0084},
    {FilterElementId(2, 8), ds_dvvp, "ds_dvvp", 0x0004},
    {FilterElementId(2, 9), ds_vpsm, "ds_vpsm", 0x0084},
    {FilterElementId(2, 10), ds_vpm, "ds_vpm", 0x0084},
    {FilterElementId(2, 11), ds_lnr, "ds_lnr", 0x0084},
    {FilterElementId(2, 12), ds_mkr, "ds_mkr", 0x0084},
    {FilterElementId(2, 13), ds_txr, "ds_txr", 0x0084},
    {FilterElementId(2, 14), ds_flr, "ds_flr", 0x0084},
    {FilterElementId(2, 15), ds_edr, "ds_edr", 0x0084},
    {FilterElementId(2, 17), ds_letd, "ds_letd", 0x9D28},
    {FilterElementId(2, 18), ds_hsd, "ds_hsd", 0x8128},
    {FilterElementId(2, 19), ds_gpd, "ds_gpd", 0x8128},
    {FilterElementId(2, 248), ds_bgstyle, "ds_bgstyle", 0x0084},
    {FilterElementId(2, 249), ds_chsm, "ds_chsm", 0x0084},
    {FilterElementId(2, 252), ds_fsm, "ds_fsm", 0x0002},
    {FilterElementId(2, 253), dq_dvvp, "dq_dvvp", 0x006C},
    {FilterElementId(3, 1), ds_vip, "ds_vip", 0x9D88},
    {FilterElementId(3, 2), ds_vrp, "ds_vrp", 0x9D88},
    {FilterElementId(3, 3), ds_axc, "ds_axc", 0x9D88},
    {FilterElementId(3, 4), ds_tran, "ds_tran", 0x9D88},
    {FilterElementId(3, 5), ds_clpr, "ds_clpr", 0x9C88},
    {FilterElementId(3, 6), ds_clip, "ds_clip", 0x9C88},
    {FilterElementId(3, 10), d_clf, "d_clf", 0x9D20},
    {FilterElementId(3, 11), d_spa, "d_spa", 0x9D88},
    {FilterElementId(3, 12), d_rpa, "d_rpa", 0x9D88},
    {FilterElementId(3, 17), ds_pri, "ds_pri", 0x9D28},
    {FilterElementId(3, 18), ds_gtpm, "ds_gtpm", 0x0088},
    {FilterElementId(3, 19), ds_ml, "ds_ml", 0x9D88},
    {FilterElementId(3, 253), ds_popt, "ds_popt", 0x0088},
    {FilterElementId(3, 254), d_ptw, "d_ptw", 0x0088},
    {FilterElementId(3, 255), ds_ptid, "ds_ptid", 0x0088},
    {FilterElementId(4, 1), d_pl, "d_pl", 0xBD28},
    {FilterElementId(4, 2), d_dpl, "d_dpl", 0x9D28},
    {FilterElementId(4, 3), d_pm, "d_pm", 0x9D28},
    {FilterElementId(4, 4), d_tx, "d_tx", 0x9D08},
    {FilterElementId(4, 5), d_rtx, "d_rtx", 0x9D08},
    {FilterElementId(4, 6), d_atx, "d_atx", 0x9D48},
    {FilterElementId(4, 7), d_pg, "d_pg", 0x9D28},
    {FilterElementId(4, 8), d_pgs, "d_pgs", 0x9D28},
    {FilterElementId(4, 9), d_ca, "d_ca", 0x9C08},
    {FilterElementId(4, 10), d_gdp, "d_gdp", 0xBD28},
    {FilterElementId(4, 11), d_rect, "d_rect", 0x9D28},
    {FilterElementId(4, 12), d_circ, "d_circ", 0x9D28},
    {FilterElementId(4, 13), d_ca3, "d_ca3", 0x9D28},
    {FilterElementId(4, 14), d_ca3c, "d_ca3c", 0x9D28},
    {FilterElementId(4, 15), d_cac, "d_cac", 0x9D28},
    {FilterElementId(4, 16), d_cacc, "d_cacc", 0x9D28},
    {FilterElementId(4, 10), d_gdp, "d_gdp", 0x9D28},
    {FilterElementId(4, 11), d_rect, "d_rect", 0x9D28},
    {FilterElementId(4, 12), d_circ, "d_circ", 0x9D28},
    {FilterElementId(4, 13), d_ca3, "d_ca3", 0x9D28},
    {FilterElementId(4, 14), d_ca3c, "d_ca3c", 0x9D28},
    {FilterElementId(4, 15), d_cac, "d_cac", 0x9D28},
    {FilterElementId(4, 16), d_cacc, "d_cacc", 0x9D28},
    {FilterElementId(4, 17), d_ellip, "d_ellip", 0x9D28},
    {FilterElementId(4, 18), d_ea, "d_ea", 0x9D28},
    {FilterElementId(4, 19), d_eac, "d_eac", 0x9D28},
    {FilterElementId(4, 20), d_cacr, "d_cacr", 0x9D28},
    {FilterElementId(4, 30), d_insobj, "d_insobj", 0x9C08},
    {FilterElementId(4, 248), d_btx, "d_btx", 0x1C08},
    {FilterElementId(5, 1), ds_lni, "ds_lni", 0x9D88},
    {FilterElementId(5, 2), ds_ln, "ds_ln", 0x9D88},
    {FilterElementId(5, 3), ds_lw, "ds_lw", 0x9D88},
    {FilterElementId(5, 4), ds_plc, "ds_plc", 0x9D88},
    {FilterElementId(5, 5), ds_mki, "ds_mki", 0x9D88},
    {FilterElementId(5, 6), ds_mk, "ds_mk", 0x9D88},
    {FilterElementId(5, 7), ds_mksz, "ds_mksz", 0x9D88},
    {FilterElementId(5, 8), ds_pmc, "ds_pmc", 0x9D88},
    {FilterElementId(5, 9), ds_txi, "ds_txi", 0x9D88},
    {FilterElementId(5, 10), ds_txfi, "ds_txfi", 0x9D88},
    {FilterElementId(5, 11), ds_txpr, "ds_txpr", 0x9DC8},
    {FilterElementId(5, 12), ds_chxp, "ds_chxp", 0x9DC8},
    {FilterElementId(5, 13), ds_chsp, "ds_chsp", 0x9DC8},
    {FilterElementId(5, 14), ds_txc, "ds_txc", 0x9DC8},
    {FilterElementId(5, 15), ds_chh, "ds_chh", 0x9DC8},
    {FilterElementId(5, 16), ds_chup, "ds_chup", 0x9D88},
    {FilterElementId(5, 17), ds_txp, "ds_txp", 0x9D88},
    {FilterElementId(5, 18), ds_txal, "ds_txal", 0x9D88},
    {FilterElementId(5, 19), ds_chsi, "ds_chsi", 0x9DC8},
    {FilterElementId(5, 20), ds_achsi, "ds_achsi", 0x9D88},
    {FilterElementId(5, 21), ds_fai, "ds_fai", 0x9D88},
    {FilterElementId(5, 22), ds_fais, "ds_fais", 0x9D88},
    {FilterElementId(5, 23), ds_fac, "ds_fac", 0x9D88},
    {FilterElementId(5, 24), ds_fahi, "ds_fahi", 0x9D88},
    {FilterElementId(5, 25), ds_fapi, "ds_fapi", 0x9D88},
    {FilterElementId(5, 26), ds_edi, "ds_edi", 0x9D88},
    {FilterElementId(5, 27), ds_e, "ds_e", 0x9D88},
    {FilterElementId(5, 28), ds_ew, "ds_ew", 0x9D88},
    {FilterElementId(5, 29), ds_ec, "ds_ec", 0x9D88},
    {FilterElementId(5, 30), ds_evis, "ds_evis", 0x9D88},
    {FilterElementId(5, 31), ds_farp, "ds_farp", 0x9D88},
    {FilterElementId(5, 32), ds_pt, "ds_pt", 0x0188},
    {FilterElementId(5, 33), ds_psz, "ds_psz", 0x9D88},
    {FilterElementId(5, 34), ds_ct, "ds_ct", 0x9D88},
    {FilterElementId(5, 35), ds_asf, "ds_asf", 0x0008},
    {FilterElementId(5, 37), ds_lnct, "ds_lnct", 0x0008},
    {FilterElementId(5, 38), ds_lnjt, "ds_lnjt", 0x0008},
    {FilterElementId(5, 39), ds_ltcn, "ds_ltcn", 0x9D88},
    {FilterElementId(5, 40), ds_ltio, "ds_ltio", 0x9D88},
    {FilterElementId(5, 41), ds_txst, "ds_txst", 0x0008},
    {FilterElementId(5, 43), ds_iid, "ds_iid", 0x9D88},
    {FilterElementId(5, 45), ds_ejt, "ds_ejt", 0x0008},
    {FilterElementId(5, 46), ds_etcn, "ds_etcn", 0x9D88},
    {FilterElementId(5, 47), ds_etio, "ds_etio", 0x9D88},
    {FilterElementId(5, 52), ds_gpds, "ds_gpds", 0x9D88},
    {FilterElementId(5, 80), ds_btrm, "ds_btrm", 0x4000},
    {FilterElementId(5, 81), ds_btre, "ds_btre", 0x4000},
    {FilterElementId(5, 82), ds_btra, "ds_btra", 0x4000},
    {FilterElementId(5, 83), ds_btpha, "ds_btpha", 0x1C08},
    {FilterElementId(5, 84), ds_btpva, "ds_btpva", 0x1C08},
    {FilterElementId(5, 85), ds_btlf, "ds_btlf", 0x4000},
    {FilterElementId(5, 96), ds_btps, "ds_btps", 0x1C08},
    {FilterElementId(5, 97), ds_btpi, "ds_btpi", 0x1C08},
    {FilterElementId(5, 98), ds_btpt, "ds_btpt", 0x1C08},
    {FilterElementId(5, 99), d_btpb, "d_btpb", 0x1C08},
    {FilterElementId(5, 100), d_btpbl, "d_btpbl", 0x1C08},
    {FilterElementId(5, 101), ds_btplha, "ds_btplha", 0x1C08},
    {FilterElementId(5, 102), ds_btplva, "ds_btplva", 0x1C08},
    {FilterElementId(5, 103), ds_btplsp, "ds_btplsp", 0x1C08},
    {FilterElementId(5, 104), ds_btww, "ds_btww", 0x1C08},
    {FilterElementId(5, 112), ds_btadv, "ds_btadv", 0x1C08},
    {FilterElementId(5, 113), ds_btwsp, "ds_btwsp", 0x1C08},
    {FilterElementId(5, 114), ds_btel, "ds_btel", 0x1C08},
    {FilterElementId(5, 122), ds_go, "ds_go", 0x9D88},
    {FilterElementId(5, 123), ds_ge, "ds_ge", 0x9D88},
    {FilterElementId(5, 124), ds_ga, "ds_ga", 0x9D88},
    {FilterElementId(5, 125), ds_gd, "ds_gd", 0x9D88},
    {FilterElementId(5, 126), ds_gs, "ds_gs", 0x9D88},
    {FilterElementId(5, 228), ds_dssp, "ds_dssp", 0x1C08},
    {FilterElementId(5, 229), ds_dsm, "ds_dsm", 0x1C08},
    {FilterElementId(5, 250), ds_chh, "ds_chh", 0x0008},
    {FilterElementId(5, 253), ds_txf, "ds_txf", 0x9DC8},
    {FilterElementId(6, 1), d_empty, "d_empty", 0x9FFF},
    {FilterElementId(6, 17), ds_txulm, "ds_txulm", 0x9D88},
    {FilterElementId(6, 18), ds_txscm, "ds_txscm", 0x9D88},
    {FilterElementId(6, 19), ds_txshm, "ds_txshm", 0x9D88},
    {FilterElementId(6, 24), ds_mdsize, "ds_mdsize", 0x0008},
    {FilterElementId(6, 24), ds_mdsize, "ds_mdsize", 0x007F},
    {FilterElementId(6, 32), ds_chm, "ds_chm", 0x9D88},
    {FilterElementId(6, 39), ds_lnct, "ds_lnct", 0x9D88},
    {FilterElementId(6, 40), ds_lnjt, "ds_lnjt", 0x9D88},
    {FilterElementId(6, 41), ds_ejt, "ds_ejt", 0x9D88},
    {FilterElementId(6, 70), ds_lcatt, "ds_lcatt", 0x9D88},
    {FilterElementId(6, 73), d_begeff, "d_begeff", 0x9C08},
    {FilterElementId(6, 80), d_endeff, "d_endeff", 0x2000},
    {FilterElementId(6, 81), ds_lest, "ds_lest", 0x9D88},
    {FilterElementId(6, 82), d_begdata, "d_begdata", 0x9C08},
    {FilterElementId(6, 83), d_data, "d_data", 0x9D88},
    {FilterElementId(6, 84), d_enddata, "d_enddata", 0x9C08},
    {FilterElementId(6, 85), ds_bkgstyle, "ds_bkgstyle", 0x0084},
    {FilterElementId(6, 86), ds_EPSmode, "ds_EPSmode", 0x9D88},
    {FilterElementId(6, 87), ds_fm, "ds_fm", 0x9D88},
    {FilterElementId(6, 88), d_begsym, "d_begsym", 0x9C08},
    {FilterElementId(6, 89), d_endsym, "d_endsym", 0x2000},
    {FilterElementId(6, 96), d_beglay, "d_beglay", 0x9C08},
    {FilterElementId(6, 97), d_endlay, "d_endlay", 0x2000},
    {FilterElementId(6, 98), ds_lvis, "ds_lvis", 0x9D88},
    {FilterElementId(6, 100), ds_txof, "ds_txof", 0x9D88},
    {FilterElementId(7, 1), d_msg, "d_msg", 0x9FFF},
    {FilterElementId(7, 1), d_msg, "d_msg", 0x007F},
    {FilterElementId(7, 2), d_apd, "d_apd", 0x9FFF},
    {FilterElementId(7, 2), d_apd, "d_apd", 0x007F},
    {FilterElementId(8, 1), d_cpyseg, "d_cpyseg", 0x9D28},
    {FilterElementId(9, 6), d_empty, "d_empty", 0x0008},
    {FilterElementId(15, 1), ReplyInquiryCounters, "ReplyInquiryCounters", 0x007F},
    {FilterElementId(15, 2), ReplyInquiryQueue, "ReplyInquiryQueue", 0x007F},
    {FilterElementId(15, 3), ResetInquiryCounters, "ResetInquiryCounters", 0x007F},
};
// Counts rows, not distinct ids, so repeated ids are included. Adding or removing a row stops the
// build until this number is changed with it.
static_assert(std::size(kTable) == 210);

}  // namespace

// Stands outside the unnamed namespace, unlike the other handlers. It serves the row (0, 0) and is
// also what FindElementHandler returns when an id is unknown or not allowed in the current state.
void d_noop(const FilterElementView&) {}

// The span views the constant table itself, so it stays valid for the whole run and shows repeated
// ids as separate rows.
std::span<const FilterElementEntry> FilterElementTable() { return kTable; }

// Searches from the top by id alone, without looking at the state, and gives null for an id that
// has no row. The pointer leads into the constant table and is not to be freed.
const FilterElementEntry* FindElementEntry(std::uint32_t id) {
  for (const FilterElementEntry& e : kTable) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Never returns null, so the entry can call the result directly.
FilterElementHandler FindElementHandler(std::uint32_t id) {
  const FilterElementEntry* e = FindElementEntry(id);
  // With the word 8, d_pl's mask 0xBD28 gives 8 and the handler is returned; with 4, the
  // descriptor, it gives 0 and d_noop is returned. Without a driver the word is -1, which becomes
  // 0xFFFFFFFF and matches any non-zero mask, so callers must check for an open driver first, as
  // FilterDriverEntry does.
  if (e && (std::uint32_t(FilterDriverStateWord()) & e->mask) != 0) return e->handler;
  return d_noop;
}
