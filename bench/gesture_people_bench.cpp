// The recognizer measured on strokes drawn by people: a folder of one-stroke drawings (one XML
// file a drawing, <Gesture Name="arrow01" ...> with <Point X Y T/> in screen pixels, y down,
// under PERSON/SPEED/) is run through the game's protocol. For one person, speed and shape, one
// drawing (or k of them) is the level's pattern, scaled into the unit square as a level's pattern
// is; every other drawing of that person at that speed is a player's stroke at the pattern's place
// and size. Printed per shape, for 1, 3 and 5 patterns a shape: accepted at the acceptance score,
// top-1 among all shapes, the share scoring 0; for one pattern a shape, how often a one-pattern
// level accepts another shape's drawing, at the pattern's size and with both at half of it; and
// the time of one recognition against the point-cloud matcher on the same strokes.
//
//   gesture_people_bench DATA_FOLDER [--score 0.7] [--only SHAPE] [--no-time] [--explain] [--one] [--model] [--hand SCALE] [--skip PERSON] [--person PERSON] [--set FIELD=VALUE]...
//
// The data stays outside the repository: it is not ours to ship.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/PointCloudMatcher.h"
#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/HumanStroke.h"

namespace df {
namespace {

namespace fs = std::filesystem;

// Where a level's pattern lies: centred, its longer side this share of the square.
constexpr float PATTERN_SIDE = 0.8f;
constexpr Vec2 PATTERN_CENTRE{0.5f, 0.5f};
// Drawings that end this near their start (share of their box's longer side) are loops: a level
// would mark such a pattern closed.
constexpr float CLOSED_GAP = 0.2f;

struct Drawing {
  std::string shape;
  std::vector<Vec2> points;  // pixels, y down
};

// Person -> speed -> shape -> drawings in file order.
using Data = std::map<std::string, std::map<std::string, std::map<std::string, std::vector<Drawing>>>>;

float Attr(const std::string& tag, const char* name, bool& ok) {
  const std::string key = std::string(" ") + name + "=\"";
  const size_t at = tag.find(key);
  if (at == std::string::npos) {
    ok = false;
    return 0;
  }
  return std::strtof(tag.c_str() + at + key.size(), nullptr);
}

bool ReadDrawing(const fs::path& file, Drawing& out) {
  std::ifstream in(file);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const size_t g = text.find("<Gesture ");
  if (g == std::string::npos) return false;
  const size_t nameAt = text.find("Name=\"", g);
  if (nameAt == std::string::npos) return false;
  const size_t nameEnd = text.find('"', nameAt + 6);
  std::string name = text.substr(nameAt + 6, nameEnd - nameAt - 6);
  while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
  out.shape = name;
  for (size_t p = text.find("<Point ", g); p != std::string::npos; p = text.find("<Point ", p + 1)) {
    const std::string tag = text.substr(p, text.find('>', p) - p);
    bool ok = true;
    const float x = Attr(tag, "X", ok), y = Attr(tag, "Y", ok);
    if (ok) out.points.push_back({x, y});
  }
  return out.points.size() >= 2;
}

Data Load(const fs::path& root) {
  Data data;
  std::error_code ec;
  for (const auto& person : fs::directory_iterator(root, ec)) {
    if (!person.is_directory()) continue;
    for (const auto& speed : fs::directory_iterator(person.path(), ec)) {
      if (!speed.is_directory()) continue;
      std::vector<fs::path> files;
      for (const auto& f : fs::directory_iterator(speed.path(), ec))
        if (f.path().extension() == ".xml") files.push_back(f.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        Drawing d;
        if (ReadDrawing(f, d))
          data[person.path().filename().string()][speed.path().filename().string()][d.shape].push_back(std::move(d));
        else
          std::fprintf(stderr, "skipped %s: not a drawing\n", f.string().c_str());
      }
    }
  }
  return data;
}

struct Box {
  Vec2 lo, hi;
  Vec2 Centre() const { return (lo + hi) * 0.5f; }
  float Side() const { return std::max({hi.x - lo.x, hi.y - lo.y, 1e-6f}); }
};
Box BoxOf(const std::vector<Vec2>& pts) {
  Box b{pts.front(), pts.front()};
  for (Vec2 p : pts) b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y)}, b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y)};
  return b;
}

// The drawing in unit space (y up), its box centred on `centre` with the longer side `side`.
std::vector<Vec2> Placed(const Drawing& d, Vec2 centre, float side) {
  const Box b = BoxOf(d.points);
  const float k = side / b.Side();
  std::vector<Vec2> out;
  out.reserve(d.points.size());
  for (Vec2 p : d.points) out.push_back({centre.x + (p.x - b.Centre().x) * k, centre.y - (p.y - b.Centre().y) * k});
  return out;
}

bool IsLoop(const Drawing& d) {
  return Vec2::Distance(d.points.front(), d.points.back()) <= CLOSED_GAP * BoxOf(d.points).Side();
}

// Shapes most of whose drawings are loops: a level marks them closed.
std::set<std::string> g_loops;

void FindLoops(const Data& data) {
  std::map<std::string, std::pair<int, int>> count;  // loops, drawings
  for (const auto& [person, speeds] : data)
    for (const auto& [speed, shapes] : speeds)
      for (const auto& [name, ds] : shapes)
        for (const Drawing& d : ds) count[name].first += IsLoop(d), count[name].second++;
  for (const auto& [name, c] : count)
    if (2 * c.first > c.second) g_loops.insert(name);
}

GesturePattern PatternOf(const Drawing& d, float side) {
  GesturePattern p;
  p.id = d.shape;
  std::vector<Vec2> pts = Placed(d, PATTERN_CENTRE, side);
  const bool closed = g_loops.count(d.shape) > 0;
  if (closed && pts.size() > 3) {
    // One time round, as a designer traces it: up to the point of the last third nearest the start.
    size_t end = pts.size() - 1;
    for (size_t i = pts.size() * 2 / 3; i < pts.size(); ++i)
      if (Vec2::Distance(pts[i], pts[0]) < Vec2::Distance(pts[end], pts[0])) end = i;
    pts.resize(std::max<size_t>(end, 3));
  }
  p.lines.push_back({std::move(pts), closed});
  return p;
}

// Where the pattern's box lies in unit space: the player draws there at that size.
Box PatternBox(const GesturePattern& p) { return BoxOf(p.lines[0].points); }

struct Tally {
  long trials = 0, accepted = 0, top1 = 0, zero = 0;
  long impostors = 0, falseAccepts = 0, smallImpostors = 0, smallFalseAccepts = 0;
  long cloudTop1 = 0;
  // Refused one-pattern trials: how often each term was the largest, and the mirrored ones.
  static constexpr int TERMS = 9;
  long largest[TERMS] = {};
  double sum[TERMS] = {};
  long refused = 0, mirrored = 0, unlike = 0;
  std::vector<float> scores;  // genuine, one pattern a shape
  void Add(const Tally& t) {
    trials += t.trials, accepted += t.accepted, top1 += t.top1, zero += t.zero, impostors += t.impostors;
    falseAccepts += t.falseAccepts, smallImpostors += t.smallImpostors, smallFalseAccepts += t.smallFalseAccepts;
    cloudTop1 += t.cloudTop1;
    for (int i = 0; i < TERMS; ++i) largest[i] += t.largest[i], sum[i] += t.sum[i];
    refused += t.refused, mirrored += t.mirrored, unlike += t.unlike;
    scores.insert(scores.end(), t.scores.begin(), t.scores.end());
  }
};

double Pct(long a, long b) { return b ? 100.0 * static_cast<double>(a) / static_cast<double>(b) : 0.0; }

// Tuning fields the command line may set (--set name=value), to try a value before it is made the
// default.
#define DF_FIELD(f) {#f, &GestureMatcherDef::f}
const std::pair<const char*, float GestureMatcherDef::*> FLOAT_FIELDS[] = {
    DF_FIELD(shapeTolerance), DF_FIELD(offsetAllowance), DF_FIELD(sizeAllowance), DF_FIELD(rotationAllowance),
    DF_FIELD(ridge), DF_FIELD(cornerAllowance), DF_FIELD(extraCornerAllowance), DF_FIELD(cornerScale),
    DF_FIELD(cuspTurn), DF_FIELD(cornerTolerance), DF_FIELD(cornerShrink), DF_FIELD(rotationScaleDeg),
    DF_FIELD(sizeScale), DF_FIELD(offsetScale), DF_FIELD(aspectAllowance), DF_FIELD(aspectScale),
    DF_FIELD(rigidAllowance), DF_FIELD(rigidScale), DF_FIELD(freeAspectAllowance), DF_FIELD(freeAspectLoopGrowth),
    DF_FIELD(freeAspectOval), DF_FIELD(freeAspectScale), DF_FIELD(freeSpread), DF_FIELD(headingAllowance),
    DF_FIELD(headingGrowth), DF_FIELD(headingScale), DF_FIELD(headingBend), DF_FIELD(headingFullTurn),
    DF_FIELD(gapAllowance), DF_FIELD(gapScale), DF_FIELD(alignmentGate), DF_FIELD(sharperCornerAllowance), DF_FIELD(headingSlip), DF_FIELD(cornerShareAllowance), DF_FIELD(warpHeadingWeight), DF_FIELD(windingTolerance), DF_FIELD(sharperCornerFrom), DF_FIELD(headingScaleGrowth), DF_FIELD(aspectThinAllowance),
    DF_FIELD(templateTurn), DF_FIELD(templateLiftFrom), DF_FIELD(templateLiftFull), DF_FIELD(templateLift), DF_FIELD(templateMinTurn), DF_FIELD(templateSkip), DF_FIELD(templateMinSmoothTurn)};
#undef DF_FIELD

struct Options {
  GestureMatcherDef def;
  std::string skipPerson;  // leave one person out
  std::string person;      // or take only one
  float score = 0.7f;
  std::string only;
  bool time = true;
  bool explain = false;
  std::vector<int> ks{1, 3, 5};
  // Strokes from the stroke model instead of the people's (same patterns, same count), its
  // variation ranges scaled by `handScale`.
  bool model = false;
  float handScale = 1;
};

HumanHandDef Hand(const Options& opt) {
  HumanHandDef h;
  for (float* f : {&h.aspectVariation, &h.rotationDegrees, &h.cornerRounding, &h.hookShare, &h.endError, &h.loopError,
                   &h.drift, &h.tremor})
    *f *= opt.handScale;
  return h;
}

// Unit-space points (y up) with their box centred on `centre`, the longer side `side`.
std::vector<Vec2> PlacedUnit(const std::vector<Vec2>& pts, Vec2 centre, float side) {
  const Box b = BoxOf(pts);
  const float k = side / b.Side();
  std::vector<Vec2> out;
  for (Vec2 p : pts) out.push_back(centre + (p - b.Centre()) * k);
  return out;
}

const char* const TERM_NAMES[Tally::TERMS] = {"shape", "turn", "aspect", "cornerMissing", "cornerExtra",
                                               "rigid", "heading", "freeAspect", "gap"};

void Explain(const GestureMatcher& level, const PreparedStroke& stroke, Tally& t) {
  const GestureMatcher::CostTerms c = level.Explain(0, stroke);
  ++t.refused;
  if (c.mirrored || c.unlike) {
    ++(c.mirrored ? t.mirrored : t.unlike);
    return;
  }
  const float v[Tally::TERMS] = {c.shape, c.turn, c.aspect, c.cornerMissing, c.cornerExtra, c.rigid, c.heading, c.freeAspect, c.gap};
  int at = 0;
  for (int i = 0; i < Tally::TERMS; ++i) {
    t.sum[i] += v[i];
    if (v[i] > v[at]) at = i;
  }
  ++t.largest[at];
}

// One person and speed, k patterns a shape: the patterns are drawings first..first+k-1 (mod the
// count), every other drawing is a trial.
void RunGroup(const std::map<std::string, std::vector<Drawing>>& shapes, int k, const Options& opt,
              std::map<std::string, Tally>& out) {
  std::vector<std::string> names;
  for (const auto& [name, ds] : shapes) names.push_back(name);
  const size_t count = shapes.begin()->second.size();
  for (size_t first = 0; first < count; ++first) {
    std::vector<GesturePattern> all;
    std::vector<int> shapeOf;
    std::map<std::string, std::vector<GesturePattern>> own;
    bench::PointCloudMatcher cloud;
    std::vector<int> cloudShape;
    for (size_t s = 0; s < names.size(); ++s) {
      const auto& ds = shapes.at(names[s]);
      for (int j = 0; j < k; ++j) {
        const Drawing& d = ds[(first + static_cast<size_t>(j)) % ds.size()];
        GesturePattern p = PatternOf(d, PATTERN_SIDE);
        own[names[s]].push_back(p);
        all.push_back(p);
        shapeOf.push_back(static_cast<int>(s));
        const std::vector<std::vector<Vec2>> lines{p.lines[0].points};
        cloud.Add(names[s], lines);
        cloudShape.push_back(static_cast<int>(s));
      }
    }
    GestureMatcher everything(opt.def);
    everything.SetPatterns(all);
    for (size_t s = 0; s < names.size(); ++s) {
      if (!opt.only.empty() && names[s] != opt.only) continue;
      Tally& t = out[names[s]];
      const auto& ds = shapes.at(names[s]);
      GestureMatcher mine(opt.def);
      mine.SetPatterns(own[names[s]]);
      for (size_t i = 0; i < ds.size(); ++i) {
        const size_t rel = (i + ds.size() - first) % ds.size();
        if (rel < static_cast<size_t>(k)) continue;  // a pattern itself
        // At the place and size of this shape's first pattern.
        const Box b = PatternBox(own[names[s]][0]);
        std::vector<Vec2> pts;
        if (opt.model) {
          std::mt19937 rng(static_cast<unsigned>(first * 1000 + s * 10 + i));
          const auto strokes = HumanStrokes(own[names[s]][static_cast<size_t>(i) % own[names[s]].size()], rng, Hand(opt));
          pts = PlacedUnit(strokes.front().points, b.Centre(), b.Side());
        } else {
          pts = Placed(ds[i], b.Centre(), b.Side());
        }
        const PreparedStroke stroke = GestureMatcher::Prepare(pts);
        const std::span<const PreparedStroke> one(&stroke, 1);
        float mineBest = 0;
        for (size_t p = 0; p < own[names[s]].size(); ++p) mineBest = std::max(mineBest, mine.Score(p, one));
        ++t.trials;
        if (k == 1) t.scores.push_back(mineBest);
        if (mineBest >= opt.score) ++t.accepted;
        if (mineBest <= 0) ++t.zero;
        if (opt.explain && k == 1 && mineBest < opt.score) {
          Explain(mine, stroke, t);
          if (!opt.only.empty()) {
            const GestureMatcher::CostTerms c = mine.Explain(0, stroke);
            std::printf("%s pattern %zu drawing %zu: score %.2f%s%s shape %.2f turn %.2f aspect %.2f corners %.2f/%.2f rigid %.2f heading %.2f free %.2f gap %.2f\n",
                        names[s].c_str(), first, i, mineBest, c.mirrored ? " mirrored" : "", c.unlike ? " unlike" : "", c.shape, c.turn, c.aspect,
                        c.cornerMissing, c.cornerExtra, c.rigid, c.heading, c.freeAspect, c.gap);
          }
        }
        const GestureMatcher::Match best = everything.Best(one);
        // A recognizer with nothing above 0 has no answer.
        if (best.patternIndex >= 0 && best.score > 0 && shapeOf[static_cast<size_t>(best.patternIndex)] == static_cast<int>(s)) ++t.top1;
        const std::vector<std::vector<Vec2>> strokes{pts};
        const auto [ci, cd] = cloud.Recognize(strokes);
        if (ci >= 0 && cloudShape[static_cast<size_t>(ci)] == static_cast<int>(s)) ++t.cloudTop1;
      }
    }
    if (k != 1) continue;
    // One-pattern levels against every other shape's drawings, in the pattern's place and size,
    // and with both at half of it.
    for (int half = 0; half < 2; ++half) {
      const float side = half ? PATTERN_SIDE / 2 : PATTERN_SIDE;
      for (size_t s = 0; s < names.size(); ++s) {
        if (!opt.only.empty() && names[s] != opt.only) continue;
        Tally& t = out[names[s]];
        const GesturePattern p = PatternOf(shapes.at(names[s])[first], side);
        GestureMatcher level(opt.def);
        level.SetPatterns({p});
        const Box b = PatternBox(p);
        for (size_t o = 0; o < names.size(); ++o) {
          if (o == s) continue;
          for (const Drawing& d : shapes.at(names[o])) {
            const PreparedStroke stroke = GestureMatcher::Prepare(Placed(d, b.Centre(), b.Side()));
            const bool hit = level.Score(0, std::span<const PreparedStroke>(&stroke, 1)) >= opt.score;
            (half ? t.smallImpostors : t.impostors)++;
            if (hit) (half ? t.smallFalseAccepts : t.falseAccepts)++;
          }
        }
      }
    }
  }
}

void PrintTable(const std::map<std::string, Tally>& per, int k) {
  std::printf("\n%d pattern%s a shape\n", k, k == 1 ? "" : "s");
  std::printf("| shape | trials | accepted | top-1 | scores 0 |%s\n",
              k == 1 ? " false accepts | at half size | point-cloud top-1 | score at 10 / 25 / 50 % |" : " point-cloud top-1 |");
  std::printf("|---|---|---|---|---|%s\n", k == 1 ? "---|---|---|---|" : "---|");
  Tally all;
  auto row = [&](const std::string& name, const Tally& t) {
    std::printf("| %s | %ld | %.1f %% | %.1f %% | %.1f %% |", name.c_str(), t.trials, Pct(t.accepted, t.trials),
                Pct(t.top1, t.trials), Pct(t.zero, t.trials));
    if (k == 1) std::printf(" %.2f %% | %.2f %% |", Pct(t.falseAccepts, t.impostors), Pct(t.smallFalseAccepts, t.smallImpostors));
    std::printf(" %.1f %% |", Pct(t.cloudTop1, t.trials));
    if (k == 1 && !t.scores.empty()) {
      std::vector<float> q = t.scores;
      std::sort(q.begin(), q.end());
      auto at = [&](double share) { return q[static_cast<size_t>(share * static_cast<double>(q.size() - 1))]; };
      std::printf(" %.2f / %.2f / %.2f |", at(0.1), at(0.25), at(0.5));
    }
    std::printf("\n");
  };
  double worst = 101;
  std::string worstName;
  for (const auto& [name, t] : per) {
    row(name, t);
    all.Add(t);
    if (Pct(t.accepted, t.trials) < worst) worst = Pct(t.accepted, t.trials), worstName = name;
  }
  row("**all**", all);
  std::printf("worst accepted: %s %.1f %%\n", worstName.c_str(), worst);
  if (k != 1 || all.refused == 0) return;
  std::printf("\nrefused: how often each term was the largest (mean cost of the term)\n");
  for (const auto& [name, t] : per) {
    if (!t.refused) continue;
    std::printf("%-18s %4ld refused, %4ld mirrored, %4ld unlike:", name.c_str(), t.refused, t.mirrored, t.unlike);
    for (int i = 0; i < Tally::TERMS; ++i)
      if (t.largest[i]) std::printf(" %s %ld (%.2f)", TERM_NAMES[i], t.largest[i], t.sum[i] / static_cast<double>(t.refused));
    std::printf("\n");
  }
}

// Time of one recognition: the stroke prepared and matched against one pattern of every shape,
// against the point-cloud matcher doing the same.
void Time(const Data& data, const Options& opt) {
  double ours = 0, theirs = 0, prepare = 0;
  long n = 0;
  for (const auto& [person, speeds] : data)
    for (const auto& [speed, shapes] : speeds) {
      std::vector<GesturePattern> patterns;
      bench::PointCloudMatcher cloud;
      for (const auto& [name, ds] : shapes) {
        patterns.push_back(PatternOf(ds[0], PATTERN_SIDE));
        const std::vector<std::vector<Vec2>> lines{patterns.back().lines[0].points};
        cloud.Add(name, lines);
      }
      GestureMatcher matcher(opt.def);
      matcher.SetPatterns(patterns);
      std::vector<std::vector<Vec2>> strokes;
      size_t s = 0;
      for (const auto& [name, ds] : shapes) {
        const Box b = PatternBox(patterns[s++]);
        for (size_t i = 1; i < ds.size(); ++i) strokes.push_back(Placed(ds[i], b.Centre(), b.Side()));
      }
      volatile float sink = 0;
      constexpr int REPEAT = 3;
      auto t0 = std::chrono::steady_clock::now();
      for (int r = 0; r < REPEAT; ++r)
        for (const auto& st : strokes) {
          const PreparedStroke p = GestureMatcher::Prepare(st);
          sink = sink + matcher.Best(std::span<const PreparedStroke>(&p, 1), opt.score).score;
        }
      auto t1 = std::chrono::steady_clock::now();
      for (int r = 0; r < REPEAT; ++r)
        for (const auto& st : strokes) sink = sink + GestureMatcher::Prepare(st).length;
      auto tp = std::chrono::steady_clock::now();
      prepare += std::chrono::duration<double, std::micro>(tp - t1).count();
      for (int r = 0; r < REPEAT; ++r)
        for (const auto& st : strokes) {
          const std::vector<std::vector<Vec2>> one{st};
          sink = sink + cloud.Recognize(one).second;
        }
      auto t2 = std::chrono::steady_clock::now();
      // The preparing-only pass is timed apart: it is in `ours` once already.
      ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
      theirs += std::chrono::duration<double, std::micro>(t2 - tp).count();
      n += REPEAT * static_cast<long>(strokes.size());
    }
  if (n == 0) return;
  std::printf("\none recognition against one pattern of each of 16 shapes (%ld strokes): ours %.1f us, point cloud %.1f us, %.1fx\n",
              n, ours / static_cast<double>(n), theirs / static_cast<double>(n), theirs / std::max(ours, 1e-9));
  std::printf("of which preparing the stroke (thinning, resampling, turning, the loop's end): %.1f us\n", prepare / static_cast<double>(n));
}

}  // namespace
}  // namespace df

int main(int argc, char** argv) {
  using namespace df;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATA_FOLDER [--score 0.7] [--only SHAPE] [--no-time] [--explain] [--one] [--model] [--hand SCALE] [--skip PERSON] [--person PERSON] [--set FIELD=VALUE]...\n", argv[0]);
    return 2;
  }
  Options opt;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--score" && i + 1 < argc) opt.score = std::strtof(argv[++i], nullptr);
    else if (a == "--only" && i + 1 < argc) opt.only = argv[++i];
    else if (a == "--no-time") opt.time = false;
    else if (a == "--explain") opt.explain = true;
    else if (a == "--one") opt.ks = {1};
    else if (a == "--model") opt.model = true;
    else if (a == "--hand" && i + 1 < argc) opt.handScale = std::strtof(argv[++i], nullptr);
    else if (a == "--skip" && i + 1 < argc) opt.skipPerson = argv[++i];
    else if (a == "--person" && i + 1 < argc) opt.person = argv[++i];
    else if (a == "--set" && i + 1 < argc) {
      const std::string kv = argv[++i];
      const size_t eq = kv.find('=');
      bool found = false;
      for (const auto& [name, field] : FLOAT_FIELDS)
        if (eq != std::string::npos && kv.substr(0, eq) == name) opt.def.*field = std::strtof(kv.c_str() + eq + 1, nullptr), found = true;
      if (eq != std::string::npos && kv.substr(0, eq) == "cornerReach") opt.def.cornerReach = std::atoi(kv.c_str() + eq + 1), found = true;
      if (eq != std::string::npos && kv.substr(0, eq) == "anchorReach") opt.def.anchorReach = std::atoi(kv.c_str() + eq + 1), found = true;
      if (!found) {
        std::fprintf(stderr, "unknown field in %s\n", kv.c_str());
        return 2;
      }
    }
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  const Data data = Load(argv[1]);
  if (data.empty()) {
    std::fprintf(stderr, "no drawings under %s\n", argv[1]);
    return 1;
  }
  FindLoops(data);
  std::printf("closed shapes:");
  for (const auto& name : g_loops) std::printf(" %s", name.c_str());
  std::printf("\n");
  for (int k : opt.ks) {
    std::map<std::string, Tally> per;
    // Each person and speed on its own thread.
    std::vector<const std::map<std::string, std::vector<Drawing>>*> groups;
    for (const auto& [person, speeds] : data)
      if (person != opt.skipPerson && (opt.person.empty() || person == opt.person))
        for (const auto& [speed, shapes] : speeds) groups.push_back(&shapes);
    std::vector<std::map<std::string, Tally>> parts(groups.size());
    std::vector<std::thread> threads;
    for (size_t g = 0; g < groups.size(); ++g) threads.emplace_back([&, g] { RunGroup(*groups[g], k, opt, parts[g]); });
    for (auto& t : threads) t.join();
    for (const auto& part : parts)
      for (const auto& [name, t] : part) per[name].Add(t);
    PrintTable(per, k);
  }
  if (opt.time) Time(data, opt);
  return 0;
}
