/*
 * Finds a sound's length, rate and channel count without decoding its samples. Load resolves the
 * path, looks in a cache keyed by file, and otherwise tries the Ogg reader and then the WAV reader
 * on the file's bytes. The field codec goes through Load, so clips named in JSON share that cache.
 */
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"

namespace df {
namespace {

std::map<std::string, std::shared_ptr<const AudioClip>>& Cache() {
  static auto* c = new std::map<std::string, std::shared_ptr<const AudioClip>>();
  return *c;
}

// Little-endian whatever the host: bytes 44 AC 00 00 (hex) give 0xAC44, or 44100. The top byte is
// widened to unsigned first so its shift cannot reach an int's sign bit.
uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint64_t U64(const unsigned char* p) { return U32(p) | static_cast<uint64_t>(U32(p + 4)) << 32; }

struct Header {
  int frequency = 0, channels = 0;
  double length = 0;
};

// RIFF/WAVE with a PCM "fmt " chunk: length from the "data" chunk's size.
bool ReadWav(const std::vector<unsigned char>& d, Header& h) {
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0) return false;
  size_t pos = 12;
  uint32_t byteRate = 0;
  while (pos + 8 <= d.size()) {
    const uint32_t size = U32(&d[pos + 4]);
    if (std::memcmp(&d[pos], "fmt ", 4) == 0 && pos + 8 + 16 <= d.size()) {
      h.channels = U16(&d[pos + 10]);
      h.frequency = static_cast<int>(U32(&d[pos + 12]));
      byteRate = U32(&d[pos + 16]);
    } else if (std::memcmp(&d[pos], "data", 4) == 0) {
      // A "data" chunk that comes before a usable "fmt " is refused, which also keeps the division
      // below from dividing by zero.
      if (!byteRate || !h.frequency || !h.channels) return false;
      const size_t avail = d.size() - pos - 8;
      // A cut-off file may declare more data than it holds, so the smaller size counts: 176400
      // bytes at 88200 bytes per second last 2 s.
      h.length = static_cast<double>(std::min<size_t>(size, avail)) / byteRate;
      return true;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

// Ogg Vorbis: rate and channels from the identification header of the first page, length from
// the granule position (samples) of the last page.
bool ReadOgg(const std::vector<unsigned char>& d, Header& h) {
  if (d.size() < 58 || std::memcmp(d.data(), "OggS", 4) != 0) return false;
  const size_t segments = d[26];
  // The page header is 27 bytes plus one table byte per segment; the first packet starts after it.
  const size_t body = 27 + segments;
  if (body + 16 > d.size() || d[body] != 1 || std::memcmp(&d[body + 1], "vorbis", 6) != 0) return false;
  h.channels = d[body + 11];
  h.frequency = static_cast<int>(U32(&d[body + 12]));
  if (!h.channels || !h.frequency) return false;
  // Scans backwards from the last offset where a whole 27-byte page header fits. The size check
  // above keeps this subtraction from wrapping; for 58 bytes the first offset tried is 31.
  for (size_t pos = d.size() - 27 + 1; pos-- > 0;) {
    if (std::memcmp(&d[pos], "OggS", 4) == 0) {
      const uint64_t granule = U64(&d[pos + 6]);
      // All ones marks a page on which no packet ends, so an earlier page has to give the length.
      if (granule == ~uint64_t{0}) continue;
      h.length = static_cast<double>(granule) / h.frequency;
      return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view path) {
  auto file = Assets::Resolve(path, {".ogg", ".wav"});
  if (!file) {
    Log::Error("AudioClip: no sound '" + std::string(path) + "' (.ogg or .wav)");
    return nullptr;
  }
  const std::string key = file->string();
  // Two spellings that resolve to one file share a clip, which keeps the name it was first loaded
  // by. Failures are not cached, so each such call reads the file and logs again.
  if (auto it = Cache().find(key); it != Cache().end()) return it->second;
  std::ifstream in(*file, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Header h;
  if (!ReadOgg(data, h) && !ReadWav(data, h)) {
    Log::Error("AudioClip: '" + key + "' is not an Ogg Vorbis or PCM WAV file");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->_name = std::string(path);
  clip->_file = *file;
  clip->_length = static_cast<float>(h.length);
  clip->_frequency = h.frequency;
  clip->_channels = h.channels;
  Cache()[key] = clip;
  return clip;
}

// Has no file and skips the cache: the silent backend can time it, but with a device open
// Audio::Play returns 0 for it.
std::shared_ptr<const AudioClip> AudioClip::Make(std::string name, float lengthSeconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->_name = std::move(name);
  clip->_length = lengthSeconds;
  clip->_frequency = 44100;
  clip->_channels = 1;
  return clip;
}

// Clips still held elsewhere live on; only the cache's references go.
void AudioClip::ClearCache() { Cache().clear(); }

bool FieldCodec<std::shared_ptr<const AudioClip>>::Read(const Json& j, std::shared_ptr<const AudioClip>& out,
                                                       LoadContext& ctx, const std::string& field) {
  if (j.is_null()) {
    out.reset();
    return true;
  }
  // On failure out keeps its old value, while an explicit null clears it.
  if (!j.is_string()) return ctx.Error(field, "expected a sound path or null"), false;
  auto clip = AudioClip::Load(j.get<std::string>());
  if (!clip) return ctx.Error(field, "no sound '" + j.get<std::string>() + "'"), false;
  out = std::move(clip);
  return true;
}

}  // namespace df
