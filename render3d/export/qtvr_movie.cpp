/*
 * Compresses the rotated strips of a panorama and writes them, together with two tracks of VR
 * atoms, as a QuickTime file. ExportQuickTimeVR fills three Track records, which MovieAtom,
 * PutTrack and PutSampleTable turn into the movie atom through the byte writer Atoms. The movie
 * atom is built twice: first with zero offsets to learn its size, then again once firstOffset is
 * set in the tracks. The order in which the file is written has to match that offset arithmetic.
 * The compressed strips stay in memory until then.
 */
#include "render3d/export/qtvr_movie.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/media/frame_encoder.h"
#include "platform/media/movie_writer.h"
#include "render3d/export/panorama_rules.h"
#include "render3d/export/qtvr_atoms.h"

namespace render3d {

namespace fs = std::filesystem;

namespace {

// Packs four characters with the first in the top byte: T("vide") gives 0x76696465. The parameter
// type admits only arrays of five chars, so a literal of another length does not compile.
constexpr std::uint32_t T(const char (&s)[5]) {
  // The step through uint8_t keeps a negative char from spreading its sign over the other bytes.
  return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
         std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// Big-endian atoms, each opened with its size patched when closed.
class Atoms {
 public:
  void U8(std::uint8_t v) { data.push_back(v); }
  // Keeps the low 16 bits of `v`; higher bits are dropped without notice.
  void U16(std::uint32_t v) {
    U8(std::uint8_t(v >> 8));
    U8(std::uint8_t(v));
  }
  void U32(std::uint32_t v) {
    U16(v >> 16);
    U16(v & 0xFFFF);
  }
  void Zeros(std::size_t n) { data.insert(data.end(), n, 0); }
  void Bytes(const std::vector<std::uint8_t>& b) { data.insert(data.end(), b.begin(), b.end()); }
  // Remembers where the atom starts and writes a zero size for Close to patch. Atoms opened before
  // the matching Close become its children.
  void Open(std::uint32_t type) {
    open_.push_back(data.size());
    U32(0);
    U32(type);
  }
  // Patches the innermost open atom's size, which includes its own 8-byte header: opened at 100
  // and closed at 120, it gets 20. An Open must have been made before, since back() of an empty
  // vector is undefined.
  void Close() {
    const std::size_t at = open_.back();
    open_.pop_back();
    const std::uint32_t size = std::uint32_t(data.size() - at);
    for (int i = 0; i < 4; ++i) data[at + std::size_t(i)] = std::uint8_t(size >> (24 - 8 * i));
  }
  // The identity matrix; the last column is 2.30 fixed, so 0x40000000 is 1.0 there, while 0x10000
  // is 1.0 in 16.16.
  void Matrix() {
    const std::uint32_t m[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (std::uint32_t v : m) U32(v);
  }
  std::vector<std::uint8_t> data;

 private:
  std::vector<std::size_t> open_;
};

// One track as the writers need it. `samples` and `keys` run in parallel, and the samples share
// one duration and one description.
struct Track {
  std::uint32_t id = 0;
  std::uint32_t handler = 0;  // the media type
  std::uint32_t timeScale = 0;
  std::uint32_t sampleDuration = 0;
  bool enabled = true;
  bool video = false;
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> sampleDescription;  // one entry, with its size
  std::vector<std::vector<std::uint8_t>> samples;
  std::vector<bool> keys;
  // A type of 0 means no reference, and PutTrack then leaves out the 'tref' atom.
  std::uint32_t referenceType = 0, referenceTrack = 0;
  std::uint64_t firstOffset = 0;  // of its samples in the file

  // Counted in the track's own time scale: 78 strips of 60 make 4680, which at 2340 per second is
  // 2 seconds.
  std::uint64_t MediaDuration() const { return std::uint64_t(sampleDuration) * samples.size(); }
};

// Describes the samples' durations, sizes and place in the file. A single chunk offset is enough
// because ExportQuickTimeVR writes a track's samples back to back; interleaving the tracks would
// need more chunks here.
void PutSampleTable(Atoms& a, const Track& t) {
  a.Open(T("stbl"));
  a.Open(T("stsd"));
  a.U32(0);
  a.U32(1);
  a.Bytes(t.sampleDescription);
  a.Close();
  a.Open(T("stts"));
  a.U32(0);
  a.U32(1);
  a.U32(std::uint32_t(t.samples.size()));
  a.U32(t.sampleDuration);
  a.Close();
  // All samples in one chunk.
  a.Open(T("stsc"));
  a.U32(0);
  a.U32(1);
  a.U32(1);
  a.U32(std::uint32_t(t.samples.size()));
  a.U32(1);
  a.Close();
  a.Open(T("stsz"));
  a.U32(0);
  // A common sample size of 0 tells the reader that the sizes follow one by one.
  a.U32(0);
  a.U32(std::uint32_t(t.samples.size()));
  for (const auto& s : t.samples) a.U32(std::uint32_t(s.size()));
  a.Close();
  a.Open(T("stco"));
  a.U32(0);
  a.U32(1);
  // The cast loses nothing in the final pass, as the exporter gives up beforehand when offsets
  // pass 32 bits.
  a.U32(std::uint32_t(t.firstOffset));
  a.Close();
  // Without an 'stss' atom readers take every sample for a key frame, so it is written only when
  // one is not. Its numbers start at 1: keys true, false, true give 1 and 3.
  bool allKeys = true;
  for (bool k : t.keys) allKeys = allKeys && k;
  if (!allKeys) {
    a.Open(T("stss"));
    a.U32(0);
    std::uint32_t n = 0;
    for (bool k : t.keys) n += k ? 1 : 0;
    a.U32(n);
    for (std::size_t i = 0; i < t.keys.size(); ++i)
      if (t.keys[i]) a.U32(std::uint32_t(i + 1));
    a.Close();
  }
  a.Close();
}

// Durations here use two clocks: 'tkhd' and 'elst' count in the movie's time scale, 'mdhd' and the
// sample table in the track's own.
void PutTrack(Atoms& a, const Track& t) {
  a.Open(T("trak"));
  a.Open(T("tkhd"));
  // The lowest bit enables the track. The image track goes without it, since its frames serve the
  // panorama and are not a video to show.
  a.U32(t.enabled ? 0x0000000F : 0x0000000E);  // version 0; in movie, preview, poster
  a.U32(0);
  a.U32(0);
  a.U32(t.id);
  a.U32(0);
  a.U32(kPanoramaDuration);
  a.Zeros(8);
  a.U16(0);  // layer
  a.U16(0);  // alternate group
  a.U16(0);  // volume
  a.U16(0);
  a.Matrix();
  // Width and height are 16.16 fixed: 768 becomes 0x03000000.
  a.U32(std::uint32_t(t.width) << 16);
  a.U32(std::uint32_t(t.height) << 16);
  a.Close();
  // One segment over the movie's whole duration: the image track's media
  // is scaled onto it.
  a.Open(T("edts"));
  a.Open(T("elst"));
  a.U32(0);
  a.U32(1);
  a.U32(kPanoramaDuration);
  a.U32(0);
  // A scaled segment plays its media at the rate that fits it in.
  const double seconds = double(t.MediaDuration()) / t.timeScale;
  // With 78 strips, 4680 / 2340 is 2 seconds of media over 7200 / 3600, also 2 seconds: rate 1.0,
  // stored as 0x10000. The track's time scale must not be 0.
  const double rate = seconds / (double(kPanoramaDuration) / kPanoramaTimeScale);
  a.U32(std::uint32_t(std::lround(rate * 65536.0)));
  a.Close();
  a.Close();
  if (t.referenceType != 0) {
    a.Open(T("tref"));
    a.Open(t.referenceType);
    a.U32(t.referenceTrack);
    a.Close();
    a.Close();
  }
  a.Open(T("mdia"));
  a.Open(T("mdhd"));
  a.U32(0);
  a.U32(0);
  a.U32(0);
  a.U32(t.timeScale);
  a.U32(std::uint32_t(t.MediaDuration()));
  a.U16(0);  // language
  a.U16(0);  // quality
  a.Close();
  a.Open(T("hdlr"));
  a.U32(0);
  a.U32(T("mhlr"));
  a.U32(t.handler);
  a.U32(0);
  a.U32(0);
  a.U32(0);
  a.U8(0);  // empty name
  a.Close();
  a.Open(T("minf"));
  if (t.video) {
    a.Open(T("vmhd"));
    a.U32(1);
    a.U16(0x40);
    a.U16(0x8000), a.U16(0x8000), a.U16(0x8000);
    a.Close();
  } else {
    a.Open(T("gmhd"));
    a.Open(T("gmin"));
    a.U32(0);
    a.U16(0x40);
    a.U16(0x8000), a.U16(0x8000), a.U16(0x8000);
    a.U16(0);
    a.U16(0);
    a.Close();
    a.Close();
  }
  // This second handler atom names the data handler; the one above named the media handler.
  a.Open(T("hdlr"));
  a.U32(0);
  a.U32(T("dhlr"));
  a.U32(T("alis"));
  a.U32(0);
  a.U32(0);
  a.U32(0);
  a.U8(0);
  a.Close();
  a.Open(T("dinf"));
  a.Open(T("dref"));
  a.U32(0);
  a.U32(1);
  a.Open(T("alis"));
  a.U32(1);  // the data are in this file
  a.Close();
  a.Close();
  a.Close();
  PutSampleTable(a, t);
  a.Close();
  a.Close();
  a.Close();
}

// The offsets are fixed-width fields, so the atom's length is the same whatever their values; the
// two passes in ExportQuickTimeVR rely on that.
std::vector<std::uint8_t> MovieAtom(const std::vector<Track>& tracks) {
  Atoms a;
  a.Open(T("moov"));
  a.Open(T("mvhd"));
  a.U32(0);
  a.U32(0);
  a.U32(0);
  a.U32(kPanoramaTimeScale);
  a.U32(kPanoramaDuration);
  a.U32(0x10000);  // rate
  a.U16(0x100);    // volume
  a.Zeros(10);
  a.Matrix();
  a.Zeros(24);  // preview, poster, selection and current times
  // The next free track id, right as long as the ids run from 1 without a gap: three tracks give
  // 4.
  a.U32(std::uint32_t(tracks.size() + 1));
  a.Close();
  for (const Track& t : tracks) PutTrack(a, t);
  a.Open(T("udta"));
  a.Open(T("ctyp"));
  a.U32(T("qtvr"));
  a.Close();
  // A 32-bit zero ends the list of user data items.
  a.U32(0);
  a.Close();
  a.Close();
  return a.data;
}

std::vector<std::uint8_t> VideoDescription(std::int32_t width, std::int32_t height,
                                           std::int16_t depth) {
  Atoms a;
  a.Open(T("cvid"));
  a.Zeros(6);
  a.U16(1);  // data reference
  a.U16(0);
  a.U16(0);
  a.U32(0);  // vendor
  a.U32(0);  // temporal quality
  a.U32(kTileQuality);
  a.U16(std::uint32_t(width));
  a.U16(std::uint32_t(height));
  // Horizontal and vertical resolution, 72 per inch in 16.16 fixed.
  a.U32(72 << 16);
  a.U32(72 << 16);
  a.U32(0);
  a.U16(1);  // frames per sample
  const std::string name = "Cinepak";
  a.U8(std::uint8_t(name.size()));
  for (char c : name) a.U8(std::uint8_t(c));
  // The name takes 32 bytes in total: the length, 7 characters and 24 zeros. A name over 31
  // characters would wrap this unsigned difference.
  a.Zeros(31 - name.size());
  a.U16(std::uint32_t(depth));
  a.U16(0xFFFF);  // no colour table
  a.Close();
  return a.data;
}

bool WriteAll(std::FILE* f, const std::vector<std::uint8_t>& b) {
  return b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

}  // namespace

// The product is formed in 64 bits to avoid overflow. 78 x 60 x 3600 / 7200 is 2340; with these
// constants the result is 30 per strip, so nothing is lost in the division.
std::int32_t ImageTimeScale(std::int32_t strips) {
  return std::int32_t(std::int64_t(strips) * kTileDuration * kPanoramaTimeScale /
                      kPanoramaDuration);
}

// Compresses the strips, builds the tracks, then writes. No file is opened before the last stage,
// so errors from the reader or the encoder can return at once with nothing to remove.
std::int16_t ExportQuickTimeVR(const ReadNextStrip& next, std::int32_t strips,
                               std::uint32_t stripSize, const fs::path& movie) {
  // 0x00200300 splits into height 32 and width 768.
  const std::int32_t height = std::int32_t(stripSize >> 16);
  const std::int32_t width = std::int32_t(stripSize & 0xFFFF);
  if (strips < 1 || width < 1 || height < 1 || !next) return -50;

  // The image track: one compressed frame per rotated strip.
  Track image;
  image.id = 3;
  image.handler = T("vide");
  // The strips' media lasts exactly the movie's duration (its time scale is
  // set for that), so that its one segment plays it at rate 1.0: a reader
  // that leaves the segment's rate aside (ffmpeg) still finds every strip.
  image.timeScale = ImageTimeScale(strips);
  image.sampleDuration = kTileDuration;
  image.enabled = false;
  image.video = true;
  image.width = width;
  image.height = height;
  media::FrameEncoder encoder;
  std::int16_t result = encoder.Open(T("cvid"), width, height, kTileQuality);
  if (result != 0) return result;
  std::vector<std::uint32_t> pixels;
  for (std::int32_t k = 0; k < strips; ++k) {
    // Refilled with opaque white for each strip, so pixels the reader leaves alone do not show the
    // strip before.
    pixels.assign(std::size_t(width) * std::size_t(height), 0xFFFFFFFFu);
    result = next(pixels);
    if (result != 0) return result;
    media::EncodedSample sample;
    result = encoder.Encode(pixels, &sample);
    if (result != 0) return result;
    image.samples.push_back(std::move(sample.bytes));
    image.keys.push_back(sample.key);
  }
  image.sampleDescription = VideoDescription(width, height, encoder.Depth());

  // The QTVR track: the VR world in its sample description, the node
  // information as its sample.
  Track vr;
  vr.id = 1;
  vr.handler = T("qtvr");
  vr.timeScale = kPanoramaTimeScale;
  vr.sampleDuration = kPanoramaDuration;
  const AtomData world = SerializeAtomContainer(BuildVRWorldAtoms());
  {
    Atoms a;
    // 16 is the entry's own header: size, type, four zero bytes and two 16-bit zeros.
    a.U32(std::uint32_t(16 + world.size()));
    a.U32(T("qtvr"));
    a.U32(0);
    a.U16(0);
    a.U16(0);
    a.Bytes(world);
    vr.sampleDescription = a.data;
  }
  vr.samples.push_back(SerializeAtomContainer(BuildNodeInfoAtoms()));
  vr.keys.push_back(true);
  vr.referenceType = T("pano");
  // Must equal pano.id, as the panorama track's reference must equal image.id.
  vr.referenceTrack = 2;

  // The panorama track refers to the image track as its first 'imgt'.
  Track pano;
  pano.id = 2;
  pano.handler = T("pano");
  pano.timeScale = kPanoramaTimeScale;
  pano.sampleDuration = kPanoramaDuration;
  pano.sampleDescription.assign(16, 0);
  // The low byte of the big-endian size: the description is a bare 16-byte header.
  pano.sampleDescription[3] = 16;
  // The 1 is a position in the track's 'imgt' references, not a track id.
  pano.samples.push_back(SerializeAtomContainer(BuildPanoramaSampleAtoms(1)));
  pano.keys.push_back(true);
  pano.referenceType = T("imgt");
  pano.referenceTrack = 3;

  std::vector<Track> tracks = {vr, pano, image};
  // The movie atom comes first; its size does not depend on the offsets.
  Atoms ftyp;
  ftyp.Open(T("ftyp"));
  ftyp.U32(T("qt  "));
  ftyp.U32(0x00000200);
  ftyp.U32(T("qt  "));
  ftyp.Close();
  const std::size_t moovSize = MovieAtom(tracks).size();
  // Offsets count from the start of the file; 8 is the 'mdat' header. 'ftyp' is 20 bytes, so the
  // first sample lies at 28 plus the movie atom's size.
  std::uint64_t offset = ftyp.data.size() + moovSize + 8;
  std::uint64_t mdatSize = 8;
  for (Track& t : tracks) {
    t.firstOffset = offset;
    for (const auto& s : t.samples) offset += s.size(), mdatSize += s.size();
  }
  if (offset > 0xFFFFFFFFu) return -50;
  const std::vector<std::uint8_t> moov = MovieAtom(tracks);

  // Written beside the target, renamed into place when complete.
  const fs::path folder = movie.has_parent_path() ? movie.parent_path() : fs::path(".");
  const fs::path temporary = PanoramaTemporaryName(movie);
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return -36;
  Atoms mdatHeader;
  mdatHeader.U32(std::uint32_t(mdatSize));
  mdatHeader.U32(T("mdat"));
  bool ok = WriteAll(f, ftyp.data) && WriteAll(f, moov) && WriteAll(f, mdatHeader.data);
  for (const Track& t : tracks)
    for (const auto& s : t.samples) ok = ok && WriteAll(f, s);
  // Closing comes first in the expression so that it happens after a failed write too, and its
  // result counts because buffered bytes may fail only then.
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(temporary, movie, ec);
  if (!ok || ec) {
    fs::remove(temporary, ec);
    return -36;
  }
  (void)folder;
  return 0;
}

}  // namespace render3d
