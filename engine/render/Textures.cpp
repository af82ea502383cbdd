#include "engine/render/Textures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/SvgImage.h"

namespace df {
namespace {

struct Entry {
  PixelImage image;  // empty once released
  int width = 0, height = 0;
  Textures::Remake remake;
  int64_t lastUsed = -1;  // counted into that frame's share when it was set
  size_t Bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t); }
};

struct SpriteInfo {
  TextureId texture;  // PNG: the picture
  // SVG: one raster per size bucket it is shown at (the same art may be drawn at several sizes
  // at once), keyed by the buckets of width and height.
  struct Raster {
    TextureId id;
    uint32_t asked = 0;      // the size last asked for, width << 16 | height
    int64_t askedSince = 0;  // the first frame of the run of frames that asked for it
    int64_t askedIn = -1;    // the last frame that asked
  };
  std::unordered_map<uint32_t, Raster> rasters;
  Vec2 native;
  bool probed = false;
  bool broken = false;
  bool svg = false;
  std::string file;
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Cache {
  SlotPool<Entry, TextureTag> pool;
  std::unordered_map<std::string, SpriteInfo, StringHash, std::equal_to<>> sprites;
  size_t bytes = 0;
  size_t held = 0;
  uint64_t rasters = 0;
  // What the frame `frame` used so far.
  int64_t frame = -1;
  size_t frameBytes = 0;
  size_t frameTextures = 0;
  std::vector<std::pair<int64_t, TextureId>> old;  // Trim's candidates, reused
};

Cache& C() {
  static Cache c;
  return c;
}

// Read again at each raster: the bound may have dropped the last one long ago.
PixelImage RasteriseSvg(const std::string& file, Vec2 native, int w, int h, std::string* error) {
  auto bytes = svg::Read(file, error);
  if (!bytes) return {};
  return svg::Rasterise(*bytes, native, w, h, error);
}

Textures::Remake ReadAgain(std::string file) {
  return [file = std::move(file)] {
    std::string error;
    return PixelImage::ReadPng(file, &error);
  };
}

SpriteInfo& Probe(std::string_view path) {
  Cache& c = C();
  auto it = c.sprites.find(path);
  if (it == c.sprites.end()) it = c.sprites.emplace(std::string(path), SpriteInfo{}).first;
  SpriteInfo& info = it->second;
  if (info.probed) return info;
  info.probed = true;
  auto file = Assets::Resolve(path, {".svg", ".png"});
  std::string error;
  if (!file) {
    error = "no such picture";
  } else if (file->extension() == ".svg") {
    info.svg = true;
    info.file = file->string();
    if (auto bytes = svg::Read(info.file, &error)) info.native = svg::NativeSize(*bytes, &error);
  } else {
    info.file = file->string();
    PixelImage img = PixelImage::ReadPng(info.file, &error);
    if (!img.Empty()) {
      info.native = {static_cast<float>(img.width), static_cast<float>(img.height)};
      ++c.rasters;
      info.texture = Textures::Add(std::move(img), ReadAgain(info.file));
    }
  }
  if (!error.empty()) {
    info.broken = true;
    Log::Error("Picture '" + std::string(path) + "': " + error);
  }
  return info;
}

// Marks an entry as used in this frame and counts it into the frame's share once.
void Use(Entry& e) {
  Cache& c = C();
  if (c.frame != Time::frameCount) {
    c.frame = Time::frameCount;
    c.frameBytes = 0;
    c.frameTextures = 0;
  }
  if (e.lastUsed == Time::frameCount) return;
  e.lastUsed = Time::frameCount;
  c.frameBytes += e.Bytes();
  ++c.frameTextures;
}

TextureId Insert(int width, int height, PixelImage image, Textures::Remake remake) {
  Cache& c = C();
  Entry e;
  e.width = std::max(width, 0);
  e.height = std::max(height, 0);
  e.image = std::move(image);
  e.remake = std::move(remake);
  Use(e);
  c.bytes += e.Bytes();
  c.held += e.image.Bytes();
  return c.pool.Add(std::move(e));
}

uint32_t BucketKey(int w, int h) {
  return static_cast<uint32_t>(Textures::Bucket(w)) << 16 | static_cast<uint32_t>(Textures::Bucket(h));
}

}  // namespace

TextureId Textures::Sprite(std::string_view path, Vec2 pixelSize) {
  SpriteInfo& info = Probe(path);
  if (info.broken) return {};
  Cache& c = C();
  if (!info.svg) {
    if (!c.pool.Get(info.texture)) {  // dropped by the bound: decode again
      std::string error;
      PixelImage img = PixelImage::ReadPng(info.file, &error);
      if (img.Empty()) return {};
      ++c.rasters;
      info.texture = Add(std::move(img), ReadAgain(info.file));
    }
    Touch(info.texture);
    return info.texture;
  }
  // A few pixels at least, and never more than a large screen's worth.
  int w = std::clamp(static_cast<int>(std::lround(pixelSize.x)), 1, 4096);
  int h = std::clamp(static_cast<int>(std::lround(pixelSize.y)), 1, 4096);
  const uint32_t key = BucketKey(w, h);
  const uint32_t size = static_cast<uint32_t>(w) << 16 | static_cast<uint32_t>(h);
  const int64_t now = Time::frameCount;
  if (auto it = info.rasters.find(key); it != info.rasters.end()) {
    SpriteInfo::Raster& r = it->second;
    if (Entry* e = c.pool.Get(r.id)) {
      if (r.asked != size || r.askedIn < now - 1) r.askedSince = now;
      r.asked = size;
      r.askedIn = now;
      // A size asked for alone frame after frame has settled (a picture at rest, not one growing
      // in an animation, nor one of two sizes of the bucket shown together): it gets a raster of
      // its own, so what stays on screen is drawn 1:1.
      const bool settled = now - r.askedSince >= SETTLE_FRAMES && (e->width != w || e->height != h);
      if (!settled) {
        Use(*e);
        return r.id;
      }
      if (e->lastUsed < now) Remove(r.id);  // else this frame draws it elsewhere; the budget takes it later
    }
    info.rasters.erase(it);  // dropped by the budget, or settled at another size
  }
  ++c.rasters;
  // Past a few buckets the least recently shown goes, but never one shown this frame: its id is
  // already in the frame's draw list (the cache's own budget still caps the total).
  if (info.rasters.size() >= MAX_SIZES) {
    std::erase_if(info.rasters, [&](const auto& r) { return !c.pool.Get(r.second.id); });
    auto oldest = info.rasters.end();
    int64_t when = now;
    for (auto it = info.rasters.begin(); it != info.rasters.end(); ++it)
      if (int64_t used = c.pool.Get(it->second.id)->lastUsed; used < when) {
        when = used;
        oldest = it;
      }
    if (info.rasters.size() >= MAX_SIZES && oldest != info.rasters.end()) {
      Remove(oldest->second.id);
      info.rasters.erase(oldest);
    }
  }
  // Rasterised when first read, at upload: the frame that shows a new screen then holds one
  // picture's pixels at a time instead of all of them, next to the backend's copies.
  TextureId made = Later(w, h, [name = std::string(path), file = info.file, native = info.native, w, h] {
    std::string error;
    PixelImage img = RasteriseSvg(file, native, w, h, &error);
    if (img.Empty()) {
      if (auto it = C().sprites.find(name); it != C().sprites.end()) it->second.broken = true;
      Log::Error("Picture '" + name + "': " + error);
    }
    return img;
  });
  info.rasters[key] = {made, size, now, now};
  return made;
}

Vec2 Textures::NativeSize(std::string_view path) { return Probe(path).native; }

TextureId Textures::Add(PixelImage image, Remake remake) {
  const int w = image.width, h = image.height;
  return Insert(w, h, std::move(image), std::move(remake));
}

void Textures::Remove(TextureId id) {
  Cache& c = C();
  if (Entry* e = c.pool.Get(id)) {
    if (e->lastUsed == c.frame) {
      c.frameBytes -= e->Bytes();
      --c.frameTextures;
    }
    c.bytes -= e->Bytes();
    c.held -= e->image.Bytes();
    c.pool.Remove(id);
  }
}

TextureId Textures::Later(int width, int height, Remake make) { return Insert(width, height, {}, std::move(make)); }

bool Textures::Alive(TextureId id) { return C().pool.Get(id) != nullptr; }

Vec2 Textures::PixelSize(TextureId id) {
  const Entry* e = C().pool.Get(id);
  return e ? Vec2{static_cast<float>(e->width), static_cast<float>(e->height)} : Vec2{};
}

const PixelImage* Textures::Pixels(TextureId id) {
  Cache& c = C();
  Entry* e = c.pool.Get(id);
  if (!e) return nullptr;
  if (e->image.Empty() && e->remake && e->width > 0 && e->height > 0) {
    PixelImage again = e->remake();
    // Made from the same source it must come out the same size; a changed or vanished file
    // would not, and the backend must not read past a smaller buffer. Tried once: it stays empty
    // (the maker logs why it made nothing).
    if (again.width != e->width || again.height != e->height) {
      if (!again.Empty())
        Log::Error("A texture came out " + std::to_string(again.width) + "x" + std::to_string(again.height) +
                   ", not " + std::to_string(e->width) + "x" + std::to_string(e->height));
      e->remake = {};
      return nullptr;
    }
    c.held += again.Bytes();
    e->image = std::move(again);
  }
  return &e->image;
}

void Textures::Release(TextureId id) {
  Cache& c = C();
  Entry* e = c.pool.Get(id);
  if (!e || !e->remake || e->image.Empty()) return;
  c.held -= e->image.Bytes();
  e->image = PixelImage{};
}

void Textures::Touch(TextureId id) {
  if (Entry* e = C().pool.Get(id)) Use(*e);
}

int Textures::Bucket(int pixels) {
  if (pixels <= BUCKET_STEPS) return pixels;
  // The step is the octave's lower edge over BUCKET_STEPS: 16..31 by 1, 32..63 by 2, ...
  int octave = 31 - __builtin_clz(static_cast<unsigned>(pixels));
  int step = 1 << (octave - 4);
  return pixels / step * step;
}

size_t Textures::FrameBytes() {
  const Cache& c = C();
  return c.frame == Time::frameCount ? c.frameBytes : 0;
}

void Textures::Trim() {
  Cache& c = C();
  const bool current = c.frame == Time::frameCount;
  const size_t keepBytes = (current ? c.frameBytes : 0) + SPARE_BYTES;
  const size_t keepCount = (current ? c.frameTextures : 0) + SPARE_TEXTURES;
  if (c.bytes <= keepBytes && c.pool.Size() <= keepCount) return;
  // Oldest first: what earlier screens used goes before what the last ones did.
  c.old.clear();
  c.pool.ForEach([&](TextureId id, Entry& e) {
    if (e.lastUsed != Time::frameCount) c.old.emplace_back(e.lastUsed, id);
  });
  std::sort(c.old.begin(), c.old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [when, id] : c.old) {
    if (c.bytes <= keepBytes && c.pool.Size() <= keepCount) break;
    Remove(id);
  }
}

uint64_t Textures::RasterCount() { return C().rasters; }
size_t Textures::Count() { return C().pool.Size(); }
size_t Textures::ByteCount() { return C().bytes; }
size_t Textures::HeldBytes() { return C().held; }

void Textures::Reset() {
  Cache& c = C();
  c.pool.Clear();
  c.sprites.clear();
  c.bytes = 0;
  c.held = 0;
  c.frame = -1;
  c.frameBytes = c.frameTextures = 0;
}

}  // namespace df
