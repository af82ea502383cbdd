#include "engine/render/TextLayout.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace df {
namespace {

struct FontCache {
  SlotPool<FontInfo, FontTag> pool;
  std::unordered_map<std::string, FontId> byName;
  bool amongResolved = false;  // MatchAmongResolved
};

FontCache& F() {
  static FontCache c;
  return c;
}

// The families (and whether bold) of the faces matching one fontconfig property.
bool ListFaces(const char* property, std::string_view value, std::string* family, bool* bold) {
  FcPattern* pat = FcPatternCreate();
  std::string v(value);
  FcPatternAddString(pat, property, reinterpret_cast<const FcChar8*>(v.c_str()));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  bool found = fs && fs->nfont > 0;
  if (found && family) {
    FcChar8* fam = nullptr;
    if (FcPatternGetString(fs->fonts[0], FC_FAMILY, 0, &fam) == FcResultMatch) *family = reinterpret_cast<char*>(fam);
    int weight = 0;
    if (bold && FcPatternGetInteger(fs->fonts[0], FC_WEIGHT, 0, &weight) == FcResultMatch) *bold = weight >= FC_WEIGHT_BOLD;
  }
  if (fs) FcFontSetDestroy(fs);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  return found;
}

std::string FallbackFamily() {
  static const std::string family = [] {
    for (const char* f : {Fonts::DEFAULT_FAMILY, "DejaVu Sans"})
      if (ListFaces(FC_FAMILY, f, nullptr, nullptr)) return std::string(f);
    return std::string("sans-serif");
  }();
  return family;
}

// The font files of these families, as the system's font configuration lists them; empty when
// a file name cannot be put in a fontconfig glob as it stands.
std::vector<std::string> FilesOf(const std::set<std::string>& families) {
  std::vector<std::string> files;
  for (const std::string& family : families) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    for (int i = 0; fs && i < fs->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      std::string f = reinterpret_cast<const char*>(file);
      if (f.empty() || f[0] != '/' || f.find_first_of("*?[]\\&<>\"'") != std::string::npos) {
        files.clear();
        break;
      }
      files.push_back(std::move(f));
    }
    if (fs) FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (files.empty()) return {};
  }
  return files;
}

// The system's font configuration narrowed to the game's own families. Pango matches and sorts
// the installed fonts for every new family, style and size; over a handful of faces instead of
// every font on the machine, that is nearly free. Null: use the system's as it is.
FcConfig* GameFontConfig(const std::set<std::string>& families) {
  const std::vector<std::string> files = FilesOf(families);
  if (files.empty()) return nullptr;
  FcChar8* system = FcConfigFilename(nullptr);
  if (!system) return nullptr;
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig><include ignore_missing=\"yes\">";
  xml += reinterpret_cast<const char*>(system);
  xml += "</include><selectfont><acceptfont>";
  FcStrFree(system);
  // Folders are filtered by the same rules: each one that leads to an accepted file stays.
  std::set<std::string> accepted(files.begin(), files.end());
  for (const std::string& f : files)
    for (size_t slash = f.find('/', 1); slash != std::string::npos; slash = f.find('/', slash + 1))
      accepted.insert(f.substr(0, slash));
  for (const std::string& f : accepted) xml += "<glob>" + f + "</glob>";
  xml += "</acceptfont><rejectfont><glob>*</glob></rejectfont></selectfont></fontconfig>";
  FcConfig* config = FcConfigCreate();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

// Every family resolved so far, and the fallback.
std::set<std::string> GameFamilies() {
  std::set<std::string> families{FallbackFamily()};
  for (const auto& [name, id] : F().byName)
    if (const FontInfo* info = F().pool.Get(id)) families.insert(info->family);
  return families;
}

struct Entry {
  TextStyle style;
  uint64_t key = 0;  // as made, in the language of then
  TextLayoutInfo info;
  int64_t lastUsed = 0;
};

struct LayoutCache {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::string language;
  SlotPool<Entry, TextLayoutTag> pool;
  std::unordered_map<uint64_t, TextLayoutId> byKey;
  int64_t frame = -1;
  size_t frameLayouts = 0;  // used in `frame`
  std::vector<std::pair<int64_t, TextLayoutId>> old;  // Trim's candidates, reused
  void Use(Entry& e) {
    if (frame != Time::frameCount) {
      frame = Time::frameCount;
      frameLayouts = 0;
    }
    if (e.lastUsed == frame) return;
    e.lastUsed = frame;
    ++frameLayouts;
  }
  std::unordered_set<std::string> unknownMaterials;
  uint64_t made = 0;

  std::set<std::string> configFamilies;  // what the font map's configuration holds
  size_t configResolved = SIZE_MAX;       // fonts resolved when it was last looked at

  PangoContext* Context() {
    if (!context) {
      fontMap = pango_cairo_font_map_new();
      context = pango_font_map_create_context(fontMap);
      ApplyLanguage();
    }
    // A family resolved since the configuration was made joins it (rare: fonts are resolved
    // at start).
    if (PANGO_IS_FC_FONT_MAP(fontMap) && F().byName.size() != configResolved) {
      configResolved = F().byName.size();
      std::set<std::string> families = F().amongResolved ? GameFamilies() : std::set<std::string>();
      if (families != configFamilies) {
        configFamilies = std::move(families);
        FcConfig* config = configFamilies.empty() ? nullptr : GameFontConfig(configFamilies);
        // Null: the system's configuration again.
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);  // takes its own reference
        if (config) FcConfigDestroy(config);
      }
    }
    return context;
  }
  void ApplyLanguage() {
    if (context) pango_context_set_language(context, pango_language_from_string(language.empty() ? nullptr : language.c_str()));
  }
  void Release() {
    if (context) g_object_unref(context);
    if (fontMap) g_object_unref(fontMap);
    context = nullptr;
    fontMap = nullptr;
    configFamilies.clear();
    configResolved = SIZE_MAX;
  }
};

LayoutCache& L() {
  static LayoutCache c;
  return c;
}

uint64_t KeyOf(const TextStyle& s, const std::string& language) {
  uint64_t h = 1469598103934665603ull;
  auto bytes = [&](const void* p, size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  auto str = [&](const std::string& x) {
    bytes(x.data(), x.size());
    bytes("\0", 1);
  };
  str(s.text);
  str(s.font);
  str(s.material);
  str(language);
  bytes(&s.size, sizeof s.size);
  bytes(&s.bold, sizeof s.bold);
  bytes(&s.italic, sizeof s.italic);
  bytes(&s.align, sizeof s.align);
  bytes(&s.wrapWidth, sizeof s.wrapWidth);
  bytes(&s.lineSpacing, sizeof s.lineSpacing);
  bytes(&s.color, sizeof s.color);
  return h;
}

PangoLayout* MakeLayout(const TextStyle& s) {
  // Resolved before the context is taken: a family new to the font configuration joins it there.
  const FontInfo* font = Fonts::Info(Fonts::Resolve(s.font));
  PangoLayout* l = pango_layout_new(L().Context());
  // Broken UTF-8 from a translation shows as replacement characters instead of nothing.
  gchar* valid = g_utf8_make_valid(s.text.data(), static_cast<gssize>(s.text.size()));
  pango_layout_set_text(l, valid, -1);
  g_free(valid);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font ? font->family.c_str() : Fonts::DEFAULT_FAMILY);
  pango_font_description_set_absolute_size(desc, std::max(1.f, s.size) * PANGO_SCALE);
  if (s.bold || (font && font->bold)) pango_font_description_set_weight(desc, PANGO_WEIGHT_BOLD);
  if (s.italic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  pango_layout_set_font_description(l, desc);
  pango_font_description_free(desc);
  if (s.wrapWidth > 0) {
    pango_layout_set_width(l, static_cast<int>(s.wrapWidth * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(l, s.align == 0 ? PANGO_ALIGN_LEFT : s.align == 2 ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_CENTER);
  if (s.lineSpacing > 0 && s.lineSpacing != 1.f) pango_layout_set_line_spacing(l, s.lineSpacing);
  return l;
}

// The logical box the text component places: the wrap width wide when wrapping.
PangoRectangle Box(PangoLayout* l, const TextStyle& s) {
  PangoRectangle ink, logical;
  pango_layout_get_extents(l, &ink, &logical);
  if (s.wrapWidth > 0) {
    logical.width = std::max(logical.x + logical.width, static_cast<int>(s.wrapWidth * PANGO_SCALE));
    logical.x = 0;
  }
  return logical;
}

// Where the text sits in its picture: room around the logical box for outlines and overhangs.
struct Placement {
  float bx = 0, by = 0, bw = 0, bh = 0;
  float padL = 0, padT = 0;
  int w = 1, h = 1;
  TextMaterial mat;
  float outline = 0;
};

Placement Place(PangoLayout* l, const TextStyle& style) {
  Placement p;
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(l, &ink, &logical);
  PangoRectangle box = Box(l, style);
  p.bx = static_cast<float>(box.x) / PANGO_SCALE;
  p.by = static_cast<float>(box.y) / PANGO_SCALE;
  p.bw = static_cast<float>(box.width) / PANGO_SCALE;
  p.bh = static_cast<float>(box.height) / PANGO_SCALE;
  p.mat = TextLayouts::Material(style.material);
  p.outline = p.mat.width * style.size;
  // Room around the box for the outline and for glyphs that reach past their line box.
  const float pad = std::ceil(p.outline) + 2.f;
  p.padL = std::ceil(std::max(pad, p.bx - ink.x));
  p.padT = std::ceil(std::max(pad, p.by - ink.y));
  const float padR = std::ceil(std::max(pad, ink.x + ink.width - (p.bx + p.bw)));
  const float padB = std::ceil(std::max(pad, ink.y + ink.height - (p.by + p.bh)));
  p.w = std::clamp(static_cast<int>(std::ceil(p.bw + p.padL + padR)), 1, 8192);
  p.h = std::clamp(static_cast<int>(std::ceil(p.bh + p.padT + padB)), 1, 8192);
  return p;
}

PixelImage Paint(PangoLayout* l, const TextStyle& style, const Placement& p) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.w, p.h);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, p.padL - p.bx, p.padT - p.by);
  if (p.outline > 0 && p.mat.outline.a > 0) {
    pango_cairo_layout_path(cr, l);
    cairo_set_source_rgba(cr, p.mat.outline.r, p.mat.outline.g, p.mat.outline.b, p.mat.outline.a);
    cairo_set_line_width(cr, 2 * p.outline);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  // Filled as outlines, not shown as glyphs: cairo keeps every glyph it shows as an image, per
  // font and size, in caches of its own that only grow (tens of megabytes over a session).
  cairo_new_path(cr);
  cairo_move_to(cr, 0, 0);
  cairo_set_source_rgba(cr, style.color.r, style.color.g, style.color.b, style.color.a);
  pango_cairo_layout_path(cr, l);
  cairo_fill(cr);
  cairo_surface_flush(s);
  PixelImage img = PixelImage::FromPremultiplied(cairo_image_surface_get_data(s), p.w, p.h, cairo_image_surface_get_stride(s));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return img;
}

// The text's picture as it is laid out in `language` (whatever the current language is now).
PixelImage PaintIn(const TextStyle& style, const std::string& language) {
  LayoutCache& c = L();
  const std::string now = c.language;
  if (now != language) {
    c.language = language;
    c.ApplyLanguage();
  }
  PangoLayout* l = MakeLayout(style);
  PixelImage img = Paint(l, style, Place(l, style));
  g_object_unref(l);
  if (now != language) {
    c.language = now;
    c.ApplyLanguage();
  }
  return img;
}

}  // namespace

// ---- fonts

bool Fonts::Exists(std::string_view name) {
  if (name.empty()) return false;
  return ListFaces(FC_FAMILY, name, nullptr, nullptr) || ListFaces(FC_FULLNAME, name, nullptr, nullptr);
}

FontId Fonts::Resolve(std::string_view name) {
  FontCache& c = F();
  auto it = c.byName.find(std::string(name));
  if (it != c.byName.end()) return it->second;
  FontInfo info;
  info.name = std::string(name);
  if (name.empty()) {
    info.family = FallbackFamily();
    info.found = true;
  } else if (ListFaces(FC_FAMILY, name, &info.family, nullptr)) {
    info.family = std::string(name);
    info.found = true;
  } else if (ListFaces(FC_FULLNAME, name, &info.family, &info.bold)) {
    info.found = true;  // a face's full name ("Noto Sans CJK SC Bold"): its family and weight
  } else {
    info.family = FallbackFamily();
    Log::Error("Font '" + std::string(name) + "' is not installed; using '" + info.family + "'");
  }
  FontId id = c.pool.Add(std::move(info));
  c.byName.emplace(std::string(name), id);
  return id;
}

const FontInfo* Fonts::Info(FontId id) { return F().pool.Get(id); }

void Fonts::MatchAmongResolved() {
  F().amongResolved = true;
  L().configResolved = SIZE_MAX;
}

void Fonts::Reset() {
  F().pool.Clear();
  F().byName.clear();
  F().amongResolved = false;
  L().configResolved = SIZE_MAX;  // the font configuration is looked at again
}

// ---- layouts

void TextLayouts::SetLanguage(std::string_view tag) {
  LayoutCache& c = L();
  if (c.language == tag) return;
  c.language = std::string(tag);
  c.ApplyLanguage();
}

const std::string& TextLayouts::Language() { return L().language; }

TextMaterial TextLayouts::Material(std::string_view name) {
  // A light halo keeps dark text readable over art; bold text gets a wider one.
  if (name.empty()) return {};
  if (name == "Outline") return {{1, 1, 1, 1}, 0.08f};
  if (name == "OutlineBold") return {{1, 1, 1, 1}, 0.1f};
  if (L().unknownMaterials.insert(std::string(name)).second)
    Log::Error("Font material '" + std::string(name) + "' is unknown; drawing plain text");
  return {};
}

Vec2 TextLayouts::Measure(const TextStyle& style, int* lines, int* unknownGlyphs) {
  if (style.text.empty()) {
    if (lines) *lines = 0;
    if (unknownGlyphs) *unknownGlyphs = 0;
    return {};
  }
  PangoLayout* l = MakeLayout(style);
  PangoRectangle box = Box(l, style);
  if (lines) *lines = pango_layout_get_line_count(l);
  if (unknownGlyphs) *unknownGlyphs = pango_layout_get_unknown_glyphs_count(l);
  g_object_unref(l);
  return {static_cast<float>(box.width) / PANGO_SCALE, static_cast<float>(box.height) / PANGO_SCALE};
}

TextLayoutId TextLayouts::Get(const TextStyle& style) {
  if (style.text.empty()) return {};
  LayoutCache& c = L();
  const uint64_t key = KeyOf(style, c.language);
  if (auto it = c.byKey.find(key); it != c.byKey.end()) {
    if (Entry* e = c.pool.Get(it->second); e && e->style == style && Textures::Alive(e->info.texture)) {
      c.Use(*e);
      Textures::Touch(e->info.texture);
      return it->second;
    }
    if (Entry* e = c.pool.Get(it->second)) Textures::Remove(e->info.texture);
    c.pool.Remove(it->second);
    c.byKey.erase(it);
  }

  Entry e;
  e.style = style;
  e.key = key;
  e.lastUsed = -1;
  c.Use(e);
  PangoLayout* l = MakeLayout(style);
  const Placement p = Place(l, style);
  e.info.size = {p.bw, p.bh};
  e.info.padding = {p.padL, p.padT};
  e.info.lines = pango_layout_get_line_count(l);
  e.info.unknownGlyphs = pango_layout_get_unknown_glyphs_count(l);
  g_object_unref(l);
  // Painted when the backend first reads it, and painted again from the style (in this
  // language) if it is read after the backend took its copy.
  e.info.texture = Textures::Later(p.w, p.h, [style, language = c.language] { return PaintIn(style, language); });
  ++c.made;

  TextLayoutId id = c.pool.Add(std::move(e));
  c.byKey[key] = id;
  return id;
}

const TextLayoutInfo* TextLayouts::Info(TextLayoutId id) {
  const Entry* e = L().pool.Get(id);
  return e ? &e->info : nullptr;
}

void TextLayouts::Trim() {
  LayoutCache& c = L();
  const size_t keep = (c.frame == Time::frameCount ? c.frameLayouts : 0) + MAX_LAYOUTS;
  if (c.pool.Size() <= keep) return;
  c.old.clear();
  c.pool.ForEach([&](TextLayoutId id, Entry& e) {
    if (e.lastUsed != Time::frameCount) c.old.emplace_back(e.lastUsed, id);
  });
  std::sort(c.old.begin(), c.old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [when, id] : c.old) {
    if (c.pool.Size() <= keep) break;
    Entry* e = c.pool.Get(id);
    if (auto it = c.byKey.find(e->key); it != c.byKey.end() && it->second == id) c.byKey.erase(it);
    Textures::Remove(e->info.texture);
    c.pool.Remove(id);
  }
}

uint64_t TextLayouts::LayoutCount() { return L().made; }
size_t TextLayouts::Count() { return L().pool.Size(); }

void TextLayouts::Reset() {
  LayoutCache& c = L();
  c.pool.ForEach([](TextLayoutId, Entry& e) { Textures::Remove(e.info.texture); });
  c.pool.Clear();
  c.byKey.clear();
  c.unknownMaterials.clear();
  c.made = 0;
  c.frame = -1;
  c.frameLayouts = 0;
}

// Pictures and text belong to one run's assets folder; layouts first, they hold textures.
DF_WORLD_PART(RenderCaches, WorldStage::Engine) {
  TextLayouts::Reset();
  Textures::Reset();
}

}  // namespace df
