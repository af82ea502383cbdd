/*
 * Checks the settings and the levels of the play order, plays each level by feeding strokes to its
 * draw detectors, and prints a report. RunLevelChecker loads the settings once and calls
 * CheckLevel for each level, where a Checker loads the prefab, inspects a fresh build of it and
 * then plays further builds, collecting everything in one LevelReport. The engine and its input
 * are process-wide, so each build lives in its own Sandbox, while a LogCapture collects the errors
 * logged meanwhile and turns them into issues.
 */
#include "gameplay/LevelChecker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <ostream>
#include <optional>
#include <set>
#include <unordered_set>

#include "engine/assets/Assets.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gesture/DrawDetector.h"
#include "engine/gesture/GestureMatcher.h"
#include "engine/gesture/GestureRecognizer.h"
#include "engine/gesture/HumanStroke.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/BaseLevel.h"
#include "gameplay/Changer.h"
#include "gameplay/GameController.h"
#include "gameplay/GameSettings.h"
#include "gameplay/GestureTrigger.h"
#include "gameplay/LevelStrokes.h"
#include "gameplay/MultyTriggerCounter.h"
#include "localisation/LocaleTable.h"
#include "localisation/LocalizedItem.h"

namespace df {

namespace {
// The fixed step turns the frame counts below into game time: 5 * 60 frames are 5 seconds, and 2 *
// 60 + 30 frames are 2.5 seconds.
constexpr float FRAME = 1.f / 60.f;
// Longest a level may take to show its next drawable trigger after a change (changer delays).
constexpr int SETTLE_FRAMES = 5 * 60;
// Frames after a drawing for the trigger to complete: a multi-line wait needs up to its time-out.
constexpr int RECOGNITION_FRAMES = 2 * 60 + 30;
// Frames run after the win so that changes still under way finish (and log their errors).
constexpr int AFTER_WIN_FRAMES = 4 * 60;

// The natural-hand trial: how many drawings of each pattern.
constexpr int HAND_TRIALS = 40;

using Severity = LevelIssue::Severity;

// Each frame gets the same step however long it really takes, so delays in a level end after the
// same number of frames on any machine.
void Frames(int n) {
  for (int i = 0; i < n; ++i) Engine::Frame(FRAME);
}

// A fresh engine with the one thing a level needs from its scene: the shared recognizer.
struct Sandbox {
  Sandbox() {
    Engine::Reset();
    Input::Install();
    Input::Reset();
    // This hook is static, so one set earlier in the process could still decide whether the
    // detectors here accept a drawing.
    DrawDetector::SetCanDraw(nullptr);
    GameObject::Create("GestureRecognizer")->AddComponent<GestureRecognizer>();
  }
  // Objects made during the check end with the scope, so Ref and raw pointers into the level must
  // not be used after it.
  ~Sandbox() {
    Engine::Reset();
    Input::Reset();
  }
  // A copy would reset the shared engine a second time when destroyed, possibly under a sandbox
  // still in use.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
};

// to_chars ignores the locale, so the decimal sign is a point everywhere: 0.7 gives "0.70". If the
// conversion failed, the result would be an empty string.
std::string Fmt2(float v) {
  char buf[64];  // the widest float with two decimals fits
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
  return std::string(buf, r.ec == std::errc() ? r.ptr : buf);
}

// What is wrong with a picture asset, if anything: missing, or an SVG file that is no SVG.
std::optional<std::string> PictureProblem(const std::string& sprite) {
  auto file = Assets::PicturePath(sprite);
  if (!file) return "no picture '" + sprite + "' (.svg or .png under assets)";
  // Only SVG files are opened; for another picture type it is enough that the file exists.
  if (file->extension() != ".svg") return std::nullopt;
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string svg = text.str();
  // The index of the last character that is not white space. "</svg>" has six characters, so it
  // must start at end - 5, and the test end >= 5 keeps that from going below zero. A lone "<svg/>"
  // passes through the "/>" case. A file that cannot be read gives empty text and is reported as
  // incomplete.
  const auto end = svg.find_last_not_of(" \t\r\n");
  const bool closed = end != std::string::npos && end >= 5 &&
                      (svg.compare(end - 5, 6, "</svg>") == 0 || svg.compare(end - 1, 2, "/>") == 0);
  if (svg.find("<svg") == std::string::npos || !closed)
    return "picture '" + sprite + "' (" + file->filename().string() + ") is not a complete SVG document";
  return std::nullopt;
}

std::string ObjectName(const Component* c) { return c && c->gameObject() ? c->gameObject()->name : std::string(); }

// The shipped text tables (Localization/text_*.json): for each, its asset path and the keys
// that have a text. A malformed table is left out here; the game reports it when it loads it.
using TextTables = std::vector<std::pair<std::string, std::set<std::string>>>;
TextTables ShippedTextTables() {
  TextTables tables;
  // With the error code, a missing folder gives an empty range instead of an exception, and the
  // function returns no tables.
  std::error_code ec;
  const auto folder = Assets::Root() / "Localization";
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = e.path().filename().string();
    if (file.rfind("text_", 0) == 0 && e.path().extension() == ".json") names.push_back(e.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the list of languages in a message the same from
  // run to run.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    const std::string path = "Localization/" + name;
    std::vector<LocaleData> entries;
    auto doc = Assets::LoadJson(path, false);
    // A true result from ParseLocaleEntries counts as a failure here, not as success.
    if (!doc || ParseLocaleEntries(*doc, entries)) continue;
    std::set<std::string> keys;
    // An entry whose text is empty or only spaces counts as missing.
    for (const auto& d : entries)
      if (d.Text.find_first_not_of(' ') != std::string::npos) keys.insert(d.LocaleId);
    tables.emplace_back(path, std::move(keys));
  }
  return tables;
}

// Checks one level. The report and the record of logged errors grow across loading, static checks
// and play, so an instance serves a single Run.
class Checker {
 public:
  Checker(std::string level, const GameSettings& settings) : _settings(settings) { _report.level = std::move(level); }

  LevelReport Run() {
    const std::string path = std::string(GameController::LEVELS_PATH) + _report.level;
    std::shared_ptr<const Prefab> prefab;
    {
      LogCapture cap;
      // Clearing the cache inside the capture makes the level load afresh, so its load errors are
      // logged while they can be collected.
      Assets::ClearCache();
      prefab = Assets::LoadPrefab(path);
      AddLogErrors(cap, "");
    }
    if (!prefab) {
      // The general message is needed only when the loader logged no reason of its own.
      if (_report.issues.empty()) Issue(Severity::Error, "", "", "no level asset '" + path + "'");
      if (_unlisted) Issue(Severity::Error, "", "", std::to_string(_unlisted) + " more load errors, not listed");
      return _report;
    }
    if (!prefab->RootHasComponent("BaseLevel")) {
      Issue(Severity::Error, prefab->Name(), "components", "the root object has no BaseLevel");
      return _report;
    }
    _report.loaded = true;
    StaticChecks(*prefab);
    Solve(*prefab);
    // Counted after Solve, because playing the level can log further errors.
    if (_unlisted) Issue(Severity::Error, "", "", std::to_string(_unlisted) + " more load errors, not listed");
    return _report;
  }

 private:
  void Issue(Severity s, std::string object, std::string field, std::string message) {
    _report.issues.push_back({s, _report.level, std::move(object), std::move(field), std::move(message)});
  }

  // Load messages already name asset, object, component and field.
  // Every build of the level logs its load errors again; each is reported once.
  void AddLogErrors(const LogCapture& cap, const std::string& when) {
    const std::string prefix = "Asset '" + std::string(GameController::LEVELS_PATH) + _report.level + "': ";
    for (const auto& line : cap.Lines()) {
      if (line.level != LogLevel::Error) continue;
      // The text is compared before "while playing: " is added or the prefix is cut, so an error
      // met in the static checks is not repeated when the level is built again to be played.
      if (!_seen.insert(line.text).second) continue;
      // A broken file can log an error per point; past the first few they say nothing new.
      if (_logged.size() >= MAX_LOAD_ERRORS) {
        // With 130 different errors, 100 are listed and 30 are only counted; repeats were dropped
        // above and count in neither.
        ++_unlisted;
        continue;
      }
      _logged.push_back(line.text);
      std::string text = line.text;
      if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());  // the report names the level already
      Issue(Severity::Error, "", "", when + text);
    }
  }

  // Whether the loader already reported this field of this object (an "@id" that did not resolve).
  bool LoadReported(const std::string& object, const std::string& field) const {
    // This relies on the wording of the loader's messages: object '...' and field '...'. If that
    // wording changes, an unresolved reference is reported twice, once by the loader and once by
    // CheckRefs. The closing quote after the field is left out of the search, so a message may
    // name more after it.
    for (const auto& l : _logged)
      if (l.find("object '" + object + "'") != std::string::npos && l.find("field '" + field) != std::string::npos)
        return true;
    return false;
  }

  template <class T>
  void CheckRefs(const Component* owner, const std::string& type, const std::string& field, const std::vector<Ref<T>>& refs) {
    for (size_t i = 0; i < refs.size(); ++i) {
      if (refs[i]) continue;
      const std::string f = field + "[" + std::to_string(i) + "]";
      if (!LoadReported(ObjectName(owner), f)) Issue(Severity::Error, ObjectName(owner), type + "." + f, "empty reference");
    }
  }

  // Builds the level without running a frame, so the objects are inspected as the prefab creates
  // them, before play changes anything.
  void StaticChecks(const Prefab& prefab) {
    Sandbox world;
    LogCapture cap;
    GameObject* root = Instantiate(prefab, nullptr);
    // The load errors must be taken in before the checks below, since CheckRefs asks LoadReported
    // whether a field was already named.
    AddLogErrors(cap, "");
    BaseLevel* level = root->GetComponent<BaseLevel>();
    if (!level) return;

    CheckPatterns(*level);
    // The true argument takes in inactive objects as well, since a level may show them only later
    // in play.
    const auto triggers = root->GetComponentsInChildren<GestureTrigger>(true);
    if (triggers.empty()) Issue(Severity::Error, root->name, "", "no GestureTrigger: the level can never be won");
    for (auto* t : triggers) CheckGestureTrigger(*level, *t);
    for (auto* c : root->GetComponentsInChildren<MultyTriggerCounter>(true)) CheckCounter(*c);
    for (auto* c : root->GetComponentsInChildren<Changer>(true)) CheckChanger(*c);
    for (auto* img : root->GetComponentsInChildren<Image>(true)) {
      if (img->sprite.empty()) continue;
      if (auto problem = PictureProblem(img->sprite)) Issue(Severity::Error, ObjectName(img), "Image.sprite", *problem);
    }
    CheckTexts(*root);
  }

  // A label's text must be in every shipped language: a missing one shows English instead, or
  // an error text where English lacks it too.
  void CheckTexts(GameObject& root) {
    const auto items = root.GetComponentsInChildren<LocalizedItem>(true);
    if (items.empty()) return;
    const TextTables tables = ShippedTextTables();
    if (tables.empty()) return;  // a game without text tables shows keys everywhere alike
    for (auto* item : items) {
      if (item->stringId.empty()) continue;
      std::vector<std::string> missing;
      for (const auto& [path, keys] : tables)
        if (!keys.count(item->stringId)) missing.push_back(path);
      if (missing.empty()) continue;
      std::string list;
      for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
      // With three tables, a text missing from one or two gives a warning; missing from all three,
      // an error.
      const bool none = missing.size() == tables.size();
      Issue(none ? Severity::Error : Severity::Warning, ObjectName(item), "LocalizedItem.stringId",
            "no text '" + item->stringId + "' in " + list + (none ? ": the player sees an error text" : ": those languages show English"));
    }
  }

  // Works in three passes: the structure of each pattern, then pairs that could be mistaken for
  // each other, then trials with imprecise strokes.
  void CheckPatterns(const BaseLevel& level) {
    const std::string obj = ObjectName(&level);
    if (level.gesturePatterns.empty()) Issue(Severity::Error, obj, "BaseLevel.gesturePatterns", "no patterns: nothing can be drawn");
    std::set<std::string> ids;
    for (size_t i = 0; i < level.gesturePatterns.size(); ++i) {
      const auto& p = level.gesturePatterns[i];
      const std::string field = "BaseLevel.gesturePatterns[" + std::to_string(i) + "]";
      if (!ids.insert(p.id).second)
        Issue(Severity::Warning, obj, field, "pattern id '" + p.id + "' appears twice; hints and triggers use the first");
      if (p.lines.empty()) Issue(Severity::Error, obj, field, "pattern '" + p.id + "' has no lines: it never matches");
      for (size_t l = 0; l < p.lines.size(); ++l)
        if (!LineStartingInside(p.lines[l]))
          Issue(Severity::Error, obj, field + ".lines[" + std::to_string(l) + "]",
                "pattern '" + p.id + "': no end of this line lies inside the drawing area, so no stroke can start it");
    }
    // Look-alikes: a pattern drawn exactly that the recognizer would also accept as another one,
    // and the first lines of a multi-line pattern that already make another, shorter one (the
    // player drawing the long one gets the short one reported before the last line).
    GestureMatcher matcher{GestureRecognizer{}.Def()};
    // Score takes an index into this list, so b below must count through the same vector in the
    // same order.
    matcher.SetPatterns(level.gesturePatterns);
    for (size_t a = 0; a < level.gesturePatterns.size(); ++a) {
      const auto& pa = level.gesturePatterns[a];
      std::vector<PreparedStroke> strokes;
      // The exact drawing of pattern a is prepared once and then scored against every candidate b.
      for (const auto& line : pa.lines) strokes.push_back(GestureMatcher::Prepare(PointsAlongLine(line, 64)));
      for (size_t b = 0; b < level.gesturePatterns.size(); ++b) {
        const auto& pb = level.gesturePatterns[b];
        // Pattern b can only be mistaken for a if it needs no more lines than a has. Pairs with
        // equal line counts are scored both ways round, as a drawn for b and as b drawn for a.
        if (a == b || pb.id == pa.id || pb.lines.empty() || pb.lines.size() > pa.lines.size()) continue;
        const std::string field = "BaseLevel.gesturePatterns[" + std::to_string(b) + "]";
        if (pb.lines.size() == pa.lines.size()) {
          const float s = matcher.Score(b, strokes);
          if (s >= _settings.scoreToAccept)
            Issue(Severity::Warning, obj, field,
                  "patterns '" + pa.id + "' and '" + pb.id + "' look alike: '" + pa.id + "' drawn exactly scores " +
                      Fmt2(s) + " as '" + pb.id + "'");
          continue;
        }
        // Every choice of pb's line count of pa's lines, as the first ones drawn.
        const size_t k = pb.lines.size(), n = pa.lines.size();
        // The number of subsets doubles with each line; at 12 lines there are 4096, and longer
        // patterns are skipped.
        if (n > 12) continue;
        float worst = 0;
        // Bit l of the mask stands for line l. With n = 3 and k = 2, the masks 3, 5 and 6 pass the
        // popcount test, which are the three ways to choose two lines.
        for (uint32_t mask = 0; mask < (1u << n); ++mask) {
          if (static_cast<size_t>(std::popcount(mask)) != k) continue;
          std::vector<PreparedStroke> part;
          for (size_t l = 0; l < n; ++l)
            if (mask & (1u << l)) part.push_back(strokes[l]);
          // The highest score is the worst case here, because one acceptable choice of lines is
          // enough to report b early.
          worst = std::max(worst, matcher.Score(b, part));
        }
        if (worst >= _settings.scoreToAccept)
          Issue(Severity::Warning, obj, field,
                "pattern '" + pb.id + "' is part of '" + pa.id + "': " + std::to_string(k) + " of the " +
                    std::to_string(n) + " lines of '" + pa.id + "' drawn exactly score " + Fmt2(worst) + " as '" +
                    pb.id + "', so it is reported before '" + pa.id + "' is finished");
      }
    }
    // A pattern only recognised when drawn perfectly is no fun: try it with a natural hand.
    GestureRecognizer rec;
    rec.SetPatterns(level.gesturePatterns);
    for (size_t a = 0; a < level.gesturePatterns.size(); ++a) {
      const auto& p = level.gesturePatterns[a];
      if (p.lines.empty()) continue;
      // The seed depends only on the position in the list, so the trials of a pattern do not vary
      // by chance between runs or with the number of trials before it.
      std::mt19937 rng(static_cast<uint32_t>(a + 1));
      int accepted = 0;
      for (int trial = 0; trial < HAND_TRIALS; ++trial) {
        std::vector<std::vector<Vec2>> strokes;
        for (auto& s : HumanStrokes(p, rng)) strokes.push_back(std::move(s.points));
        const GestureResult r = rec.Recognize(strokes, _settings.scoreToAccept);
        // Being recognised is not enough: a drawing taken for a pattern with another id counts as
        // a miss.
        if (!r.IsEmpty() && r.id == p.id) ++accepted;
      }
      // The limit works out as 40 * 9 / 10 = 36, so 35 accepted drawings give a warning and 36 do
      // not.
      if (accepted < HAND_TRIALS * 9 / 10)
        Issue(Severity::Warning, obj, "BaseLevel.gesturePatterns[" + std::to_string(a) + "]",
              "pattern '" + p.id + "' drawn by a natural hand (size, turn and place a little off, corners rounded) is recognised only " +
                  std::to_string(accepted) + " times in " + std::to_string(HAND_TRIALS));
    }
  }

  void CheckGestureTrigger(const BaseLevel& level, const GestureTrigger& t) {
    const std::string obj = ObjectName(&t);
    // An empty id is left alone because such a trigger accepts any pattern.
    if (!t.idGesture.empty() && !level.FindPattern(t.idGesture))
      Issue(Severity::Error, obj, "GestureTrigger.idGesture", "no pattern '" + t.idGesture + "' in this level");
    // Inactive detectors are included, so the error means that there is none at all.
    const auto detectors = t.gameObject()->GetComponentsInChildren<DrawDetector>(true);
    if (detectors.empty())
      Issue(Severity::Error, obj, "GestureTrigger", "no DrawDetector on this object or below: no stroke can complete it");
    else if (!detectors.front()->gameObject()->GetComponent<RectTransform>())
      Issue(Severity::Warning, ObjectName(detectors.front()), "DrawDetector",
            "no RectTransform: the detector draws on its worldRect and patterns map onto that");
    CheckRefs(&t, "GestureTrigger", "showObjects", t.showObjects);
    CheckRefs(&t, "GestureTrigger", "hideObjects", t.hideObjects);
  }

  void CheckCounter(const MultyTriggerCounter& c) {
    const std::string obj = ObjectName(&c);
    CheckRefs(&c, "MultyTriggerCounter", "targets", c.targets);
    // The empty list is handled first, so that it gets its own message even when counter is 0.
    if (c.targets.empty()) Issue(Severity::Error, obj, "MultyTriggerCounter.targets", "no targets: it can never complete");
    else if (c.counter > static_cast<int32_t>(c.targets.size()))
      Issue(Severity::Error, obj, "MultyTriggerCounter.counter",
            "needs " + std::to_string(c.counter) + " of " + std::to_string(c.targets.size()) + " targets: it can never complete");
  }

  void CheckChanger(const Changer& c) {
    const std::string obj = ObjectName(&c);
    CheckRefs(&c, "Changer", "waitForTriggers", c.waitForTriggers);
    CheckRefs(&c, "Changer", "needToHide", c.needToHide);
    CheckRefs(&c, "Changer", "needToShow", c.needToShow);
    if (c.waitForTriggers.empty())
      Issue(Severity::Warning, obj, "Changer.waitForTriggers", "waits for no trigger: it never runs");
    // An empty invert list is accepted. With three watched triggers, two entries are an error,
    // while three or more pass.
    if (!c.invert.empty() && c.invert.size() < c.waitForTriggers.size())
      Issue(Severity::Error, obj, "Changer.invert",
            "has " + std::to_string(c.invert.size()) + " entries for " + std::to_string(c.waitForTriggers.size()) +
                " watched triggers; give one per trigger or none");
    for (auto& w : c.waitForTriggers)
      if (w.Get() == &c) Issue(Severity::Warning, obj, "Changer.waitForTriggers", "waits for itself");
    if (c.delay < 0 || c.completeDelay < 0) Issue(Severity::Warning, obj, "Changer.delay", "negative delays count as none");
  }

  // --- Playing -------------------------------------------------------------------------------

  struct Attempt {
    bool completed = false;
    std::string outcome;  // what the detector said
  };

  // Draws a trigger's pattern on its detector and waits for the trigger to complete.
  Attempt Draw(GestureTrigger& t) {
    Attempt a;
    const GesturePattern* pattern = t.HintPattern();
    DrawDetector* detector = t.Detector();
    if (!pattern || !detector) {
      a.outcome = !pattern ? "it has no pattern to draw" : "it has no active draw detector";
      return a;
    }
    // The lines are changed in a copy, so the level keeps its own pattern. A line with no end
    // inside the area stays as it is; CheckPatterns has reported it.
    GesturePattern drawn = *pattern;
    for (auto& line : drawn.lines)
      if (auto l = LineStartingInside(line)) line = *l;
    // Frames run from here on and may destroy the trigger or its detector, so both are held by Ref
    // and tested before each use.
    Ref<GestureTrigger> trigger(&t);
    Ref<DrawDetector> det(detector);
    const Rect rect = detector->DetectionRect();
    // The callback runs one engine frame per step of the stroke, so that the detector gets to see
    // the pointer in each position.
    FeedStrokeFrames(PatternStrokeFrames(drawn, rect, Camera::Main()), [] { Frames(1); });
    // Ends early once the trigger completes or is gone; otherwise it waits the full 150 frames.
    for (int i = 0; i < RECOGNITION_FRAMES && trigger && !trigger->Complete(); ++i) Frames(1);
    a.completed = trigger && trigger->Complete();

    // What the strokes looked like to the recognizer, for the report.
    std::vector<std::vector<Vec2>> strokes;
    for (const auto& line : drawn.lines) strokes.push_back(PointsAlongLine(line, 64));
    GestureRecognizer* rec = GestureRecognizer::instance;
    // The threshold 0 asks for the best match even if it would not be accepted, so a failed
    // drawing can still be explained.
    const GestureResult best = rec ? rec->Recognize(strokes, 0.f) : GestureResult::Empty();
    const std::string name = "'" + pattern->id + "'";
    // On success the score the detector itself reported is preferred. The separate recognition
    // above serves when the detector is gone or last reported a different pattern.
    if (a.completed && det && !det->LastResult().IsEmpty() && det->LastResult().id == pattern->id)
      a.outcome = name + " scored " + Fmt2(det->LastResult().score);
    else if (best.IsEmpty()) a.outcome = name + " matched nothing";
    else if (best.id == pattern->id) a.outcome = name + " scored " + Fmt2(best.score);
    else a.outcome = name + " was taken for '" + best.id + "' (score " + Fmt2(best.score) + ")";
    if (det && !a.completed && !det->LastResult().IsEmpty() && det->LastResult().id != pattern->id)
      a.outcome += ", the detector reported '" + det->LastResult().id + "'";
    return a;
  }

  // Triggers without a pattern or a detector were reported by the static checks.
  static bool Drawable(const GestureTrigger* t) {
    // The detector is known only after the trigger's Start has run, so a trigger that has just
    // been shown may need a frame before it counts as drawable.
    if (!t || t->Complete() || !t->gameObject()->activeInHierarchy() || !t->HintPattern()) return false;
    DrawDetector* d = t->Detector();
    return d && d->isActiveAndEnabled();
  }

  // Plays the whole level: draws every drawable trigger in hierarchy order until it is won.
  void Solve(const Prefab& prefab) {
    // Both lists outlive the first sandbox, because the loop after it needs them once those
    // objects are gone. They are indexed by the trigger's position in GestureTriggers().
    std::vector<bool> drawnOk;
    std::vector<bool> activeAtStart;
    {
      Sandbox world;
      LogCapture cap;
      GameObject* root = Instantiate(prefab, nullptr);
      Ref<BaseLevel> level(root->GetComponent<BaseLevel>());
      // Start has to run before Detector() returns anything.
      Frames(2);
      if (!level) return;
      // A list of its own keeps the indices valid even if the level object is destroyed during
      // play.
      const auto triggers = level->GestureTriggers();
      drawnOk.assign(triggers.size(), false);
      for (auto& t : triggers) activeAtStart.push_back(t && t->gameObject()->activeInHierarchy());

      // The player can only touch the canvas: a pattern that leaves it cannot be drawn.
      for (auto& t : triggers) {
        const GesturePattern* p = t ? t->HintPattern() : nullptr;
        if (!p || !t->Detector()) continue;
        const Rect area = t->Detector()->DetectionRect();
        // The canvas is centred on the origin. A pattern point is a fraction of the area: with
        // area.x = -100 and width 200, u.x = 0.5 lands at x = 0.
        const Rect canvas{-Camera::REFERENCE_WIDTH / 2, -Camera::REFERENCE_HEIGHT / 2, Camera::REFERENCE_WIDTH,
                          Camera::REFERENCE_HEIGHT};
        bool off = false;
        for (const auto& line : p->lines)
          for (Vec2 u : line.points) off = off || !canvas.Contains({area.x + u.x * area.width, area.y + u.y * area.height});
        if (off)
          Issue(Severity::Error, ObjectName(t.Get()), "GestureTrigger",
                "pattern '" + p->id + "' reaches off the screen (the level centred on the canvas): it cannot be drawn");
      }

      // Hint dots: the same layout a paid hint makes, on the tutorial's hidden markers.
      // (A trigger without its pattern was reported above; asking it for dots would only log that again.)
      // Only triggers on screen: a hidden one has no area yet and would be marked as hinted.
      for (auto& t : triggers)
        if (t && t->HintPattern() && t->gameObject()->activeInHierarchy()) {
          // Laid before anything is drawn, so that the solution text can give the number of dots;
          // completion hides markers but leaves them in hintList.
          t->ShowHint(true);
          if (t->hintList.empty())
            Issue(Severity::Warning, ObjectName(t.Get()), "GestureTrigger", "a hint lays no dots on it");
        }

      // Each trigger gets one attempt, whether it succeeds or not, so the loop ends after at most
      // triggers.size() drawings.
      std::set<size_t> tried;
      while (level && !level->complete) {
        size_t next = triggers.size();
        // Waiting starts afresh after each drawing. The value triggers.size() in next means that
        // nothing drawable has been found yet.
        for (int wait = 0; wait < SETTLE_FRAMES && level && !level->complete; ++wait) {
          // The scan starts at index 0 on each frame, so the first drawable trigger in the list is
          // taken.
          for (size_t i = 0; i < triggers.size() && next == triggers.size(); ++i)
            if (!tried.count(i) && Drawable(triggers[i].Get())) next = i;
          if (next != triggers.size()) break;
          Frames(1);
        }
        if (!level || level->complete || next == triggers.size()) break;
        tried.insert(next);
        Attempt a = Draw(*triggers[next]);
        if (a.completed) {
          drawnOk[next] = true;
          _report.solution.push_back(a.outcome + " on " + ObjectName(triggers[next].Get()) + " (" +
                                     std::to_string(triggers[next]->hintList.size()) + " hint dots)");
        } else {
          Issue(Severity::Error, ObjectName(triggers[next].Get()), "GestureTrigger",
                "drawing its pattern along its lines did not complete it: " + a.outcome);
        }
      }
      // Gives the level one more frame to react to the last trigger before its result is read.
      Frames(1);
      // Read before the extra frames below, so whatever happens to the level object afterwards
      // cannot change the result.
      _report.won = level && level->complete;
      if (!level) Issue(Severity::Error, "", "", "the level object went away while it was played");
      else if (!_report.won) Issue(Severity::Error, root->name, "", "drawing every trigger it offers did not win the level");
      Frames(AFTER_WIN_FRAMES);
      // Must follow the extra frames and stay inside this block, since the capture ends with it.
      AddLogErrors(cap, "while playing: ");
    }

    // Triggers the full play did not reach (an Any level stops at the first) are drawn alone.
    for (size_t i = 0; i < drawnOk.size(); ++i) {
      // A trigger hidden at the start can appear only after something else is drawn, so a fresh
      // build could not offer it.
      if (drawnOk[i] || !activeAtStart[i]) continue;
      // A new engine for each trigger keeps the effects of earlier drawings, such as hidden
      // objects, out of this attempt.
      Sandbox world;
      LogCapture cap;
      GameObject* root = Instantiate(prefab, nullptr);
      Ref<BaseLevel> level(root->GetComponent<BaseLevel>());
      Frames(2);
      // The index comes from the first build, so it is checked against the list of this one.
      if (!level || i >= level->GestureTriggers().size()) continue;
      GestureTrigger* t = level->GestureTriggers()[i].Get();
      if (!Drawable(t)) continue;
      Attempt a = Draw(*t);
      // Drawings made alone are listed in the solution but do not change whether the level counts
      // as won.
      if (a.completed) _report.solution.push_back("(alone) " + a.outcome + " on " + ObjectName(t));
      else
        Issue(Severity::Error, ObjectName(t), "GestureTrigger",
              "drawn alone, its pattern along its lines did not complete it: " + a.outcome);
      Frames(AFTER_WIN_FRAMES);
      AddLogErrors(cap, "while playing: ");
    }
  }

  // Only a reference is held, so the settings must outlive the checker.
  const GameSettings& _settings;
  LevelReport _report;
  static constexpr size_t MAX_LOAD_ERRORS = 100;
  std::vector<std::string> _logged;  // the load errors reported, the first MAX_LOAD_ERRORS
  // Holds each different error text met, including those that were only counted.
  std::unordered_set<std::string> _seen;
  size_t _unlisted = 0;
};
}  // namespace

// Empty parts are left out. With an object but no field the text would end in ", ", which is
// turned into ": " before the message, as in "error: Level0003: object 'Roof': no targets".
std::string LevelIssue::ToString() const {
  std::string s = severity == Severity::Error ? "error: " : "warning: ";
  if (!level.empty()) s += level + ": ";
  if (!object.empty()) s += "object '" + object + "', ";
  if (!field.empty()) s += "field '" + field + "', ";
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ", ") == 0) s.replace(s.size() - 2, 2, ": ");
  return s + message;
}

int LevelReport::Errors() const {
  return static_cast<int>(std::count_if(issues.begin(), issues.end(), [](auto& i) { return i.severity == Severity::Error; }));
}
// Whatever is not an error counts as a warning, so a third severity would be included here.
int LevelReport::Warnings() const { return static_cast<int>(issues.size()) - Errors(); }

// Pads to four digits: 7 gives "Level0007", -12 gives "Level-0012" and 12345 stays "Level12345".
// The number is widened to 64 bits before the sign is changed, because the smallest int32_t has no
// positive counterpart in 32 bits.
std::string LevelAssetNameOf(int32_t assetNumber) {
  std::string digits = std::to_string(assetNumber < 0 ? -static_cast<int64_t>(assetNumber) : assetNumber);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return std::string("Level") + (assetNumber < 0 ? "-" : "") + digits;
}

// Only reads the values and returns its findings. The level name stays empty, so ToString leaves
// that part out.
std::vector<LevelIssue> CheckSettings(const GameSettings& s) {
  std::vector<LevelIssue> out;
  auto issue = [&](Severity sev, std::string field, std::string msg) {
    out.push_back({sev, "", "GameSettings", std::move(field), std::move(msg)});
  };
  if (s.levelOrders.empty()) issue(Severity::Error, "levelOrders", "the play order is empty: there is no level to play");
  std::set<int32_t> seen;
  for (size_t i = 0; i < s.levelOrders.size(); ++i) {
    const int32_t n = s.levelOrders[i];
    const std::string field = "levelOrders[" + std::to_string(i) + "]";
    // A number below 1 never enters seen, so each occurrence is an error in its own right and none
    // is called a repeat.
    if (n < 1) issue(Severity::Error, field, "asset number " + std::to_string(n) + " is not a level (they start at 1)");
    else if (!seen.insert(n).second)
      issue(Severity::Warning, field, LevelAssetNameOf(n) + " is played twice; its win counts for both places");
  }
  if (!s.hintTemplate) issue(Severity::Error, "hintTemplate", "no hint template: hints and the tutorial show nothing");
  if (s.maxPointDist <= 0) issue(Severity::Error, "maxPointDist", "must be above 0");
  if (s.scoreToAccept <= 0 || s.scoreToAccept > 1)
    issue(Severity::Error, "scoreToAccept", "must lie in (0, 1]: " + Fmt2(s.scoreToAccept));
  if (s.tutorialLevelCount > static_cast<int32_t>(s.levelOrders.size()))
    issue(Severity::Warning, "tutorialLevelCount", "is longer than the play order");
  return out;
}

LevelReport CheckLevel(const std::string& assetName, const GameSettings& settings) {
  return Checker(assetName, settings).Run();
}

// Returns 0 when no error was counted and 1 otherwise; warnings are printed but do not affect the
// result.
int RunLevelChecker(std::ostream& out) {
  Assets::ClearCache();
  // Dropping the instance and the cache makes the settings load again inside the capture below, so
  // errors in the asset are seen even if it was loaded before.
  GameSettings::ResetInstance();
  int errors = 0, warnings = 0, won = 0;
  GameSettings* settings = nullptr;
  {
    LogCapture cap;
    settings = GameSettings::Instance();
    for (const auto& l : cap.Lines())
      if (l.level == LogLevel::Error) {
        ++errors;
        out << "error: " << l.text << "\n";
      }
  }
  if (!settings) {
    out << "error: no settings '" << GameSettings::SETTINGS_ASSET_PATH << "': nothing to check\n";
    return 1;
  }
  for (const auto& i : CheckSettings(*settings)) {
    (i.severity == Severity::Error ? errors : warnings)++;
    out << i.ToString() << "\n";
  }
  // Hint dots come from this template; a broken picture there breaks every hint.
  if (settings->hintTemplate) {
    Sandbox world;
    LogCapture cap;
    GameObject* dot = Instantiate(*settings->hintTemplate, nullptr);
    for (auto* img : dot->GetComponentsInChildren<Image>(true))
      if (auto problem = img->sprite.empty() ? std::nullopt : PictureProblem(img->sprite)) {
        ++errors;
        out << "error: " << settings->hintTemplate->Path() << ": object '" << img->gameObject()->name
            << "', field 'Image.sprite': " << *problem << "\n";
      }
    for (const auto& l : cap.Lines())
      if (l.level == LogLevel::Error) {
        ++errors;
        out << "error: " << l.text << "\n";
      }
  }

  // The play order, then the fallback that stands in for any missing level.
  std::vector<std::pair<int32_t, int32_t>> levels;  // (level number or 0, asset number)
  std::set<int32_t> done;
  // Keeps the first place of each asset: the order {3, 3, 5} gives the pairs (1, 3) and (3, 5), so
  // the printed level number still matches the position in the play order.
  for (size_t i = 0; i < settings->levelOrders.size(); ++i)
    if (settings->levelOrders[i] >= 1 && done.insert(settings->levelOrders[i]).second)
      levels.emplace_back(static_cast<int32_t>(i + 1), settings->levelOrders[i]);
  // Asset 0 cannot be in the set yet, because only numbers from 1 up were inserted. The level
  // number 0 marks it as the fallback in the output.
  if (done.insert(0).second) levels.emplace_back(0, 0);

  for (auto [number, asset] : levels) {
    // Each call uses a new Checker, so repeated log texts are filtered within one level and not
    // across levels.
    LevelReport r = CheckLevel(LevelAssetNameOf(asset), *settings);
    errors += r.Errors();
    warnings += r.Warnings();
    if (r.won) ++won;
    out << r.level << (number > 0 ? " (level " + std::to_string(number) + ")" : std::string(" (fallback)")) << ": "
        << (r.won ? "won" : "NOT WON");
    for (size_t i = 0; i < r.solution.size(); ++i) out << (i ? "; " : " by drawing ") << r.solution[i];
    out << "\n";
    for (const auto& i : r.issues) out << "  " << i.ToString() << "\n";
  }
  out << "Checked " << levels.size() << " levels: " << won << " won, " << errors << " errors, " << warnings
      << " warnings\n";
  Engine::Reset();
  return errors == 0 ? 0 : 1;
}

}  // namespace df
