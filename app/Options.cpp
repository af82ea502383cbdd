/*
 * Turns the words of the command line into an Options value, or into one message about the first
 * mistake found. A single pass reads the words from left to right, each option taking its value
 * from the word after it; rules that join several options run after the pass, so the order on the
 * command line does not matter to them. Nothing is opened or looked up on disk here: paths are
 * checked when the game starts.
 */
#include "app/Options.h"

#include <charconv>

#include "localisation/LocaleService.h"

namespace df {
namespace {
// True when the whole of s is one number that fits T. from_chars skips no leading spaces and stops
// at the first character it cannot use, so the end pointer is compared too: "12x" parses 12, stops
// at the x and is refused.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

// Written by hand, apart from the parser: an option added to ParseOptions needs its line here as
// well.
std::string Usage() {
  return "Usage: doodlefix [options]\n"
         "  --headless        no window and no audio device (software rendering)\n"
         "  --frames N        run N frames, then quit\n"
         "  --fixed-dt        every frame lasts 1/60 s (the default with --headless)\n"
         "  --data-dir DIR    folder of the player's data (default: the XDG data folder)\n"
         "  --assets DIR      folder of the game's assets\n"
         "  --log FILE        append every log line to FILE\n"
         "  --script FILE     play scripted input from a JSON file, or replay a recording\n"
         "  --record FILE     record the game as played (input, seed, level, times) into FILE\n"
         "  --seed N          seed of the gameplay random source\n"
         "  --analytics FILE  append every analytics event to FILE as JSON lines\n"
         "  --no-ad-library   run without the advertising library stand-in\n"
         "  --play            open on the game window at the player's level instead of the menu\n"
         "  --audio-device    open the audio device even with --headless (SDL_AUDIODRIVER picks it)\n"
         "  --level N         start at level number N as a returning player (a temporary data folder unless --data-dir)\n"
         "  --returning-player  start as a player who already accepted the privacy terms (sets FirstPlay)\n"
         "  --startup-time    print the time to the first frame that takes input (no timed way-in screens), then quit\n"
         "  --language NAME   play this run in a language: English, German, Japanese, ... or its code (EN, DE, JA)\n"
         "  --check-levels    check every level of the play order and exit\n"
         "  --size WxH        window (or headless surface) size in pixels, e.g. 360x640\n"
         "  --design-level N  draw level N's pattern over its picture and write it into the level\n"
         "  --screenshot N:FILE  write the screen after frame N to FILE as PNG (repeatable)\n"
         "  --snapshot-levels [DIR]  write every level's icon (default: assets/LevelIcons) and exit\n"
         "  --version         print the game's version\n"
         "  --help            show this text\n";
}

// On a mistake the options read so far stay filled in, so callers must look at error before using
// them.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word as the value and moves i past it, so the loop does not read it as an
    // option. A word starting with dashes is taken too. The reference a still names the option
    // after i has moved, which the messages below rely on.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        r.error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") o.headless = true;
    else if (a == "--fixed-dt") o.fixedDt = true;
    else if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--check-levels") o.checkLevels = true;
    else if (a == "--no-ad-library") o.noAdLibrary = true;
    else if (a == "--play") o.play = true;
    else if (a == "--audio-device") o.audioDevice = true;
    else if (a == "--returning-player") o.returningPlayer = true;
    else if (a == "--startup-time") o.startupTime = o.returningPlayer = true;
    else if (a == "--frames") {
      if (!value(v)) return r;
      int64_t n = 0;
      // 0 is accepted and differs from leaving the option out: the main loop then runs no frame,
      // while an unset count runs until the game quits.
      if (!ParseNumber(v, n) || n < 0) {
        r.error = "option --frames needs a whole number of frames, 0 or more (got '" + v + "')";
        return r;
      }
      o.frames = n;
    } else if (a == "--seed") {
      if (!value(v)) return r;
      uint64_t n = 0;
      // The unsigned type makes from_chars refuse a minus sign, so no range test is needed.
      if (!ParseNumber(v, n)) {
        r.error = "option --seed needs a non-negative whole number (got '" + v + "')";
        return r;
      }
      o.seed = n;
    } else if (a == "--level" || a == "--design-level") {
      if (!value(v)) return r;
      int32_t n = 0;
      if (!ParseNumber(v, n) || n < 1) {
        r.error = "option " + a + " needs a level number, 1 or more (got '" + v + "')";
        return r;
      }
      // Both options share this field and the last one wins, but designLevel stays set:
      // "--design-level 3 --level 5" designs level 5. The upper bound waits for GameApp::Init,
      // which knows the level count.
      o.level = n;
      if (a == "--design-level") o.designLevel = true;
    } else if (a == "--language") {
      if (!value(v)) return r;
      o.language = LocaleService::SupportedNameFor(v);
      if (o.language.empty()) {
        std::string names;
        for (const auto& [name, code] : LocaleService::LanguageTable()) names += (names.empty() ? "" : ", ") + name;
        r.error = "option --language needs one of " + names + " or its code (got '" + v + "')";
        return r;
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return r;
    } else if (a == "--assets") {
      if (!value(o.assetsDir)) return r;
    } else if (a == "--log") {
      if (!value(o.logFile)) return r;
    } else if (a == "--script") {
      if (!value(o.scriptFile)) return r;
    } else if (a == "--record") {
      if (!value(o.recordFile)) return r;
    } else if (a == "--screenshot") {
      if (!value(v)) return r;
      auto colon = v.find(':');
      int64_t n = 0;
      // The split is at the first colon, so the file name may hold more: "12:a:b.png" gives frame
      // 12 and "a:b.png". The last test refuses "12:", which has no file name.
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), n) || n < 1 || colon + 1 == v.size()) {
        r.error = "option --screenshot needs FRAME:FILE with a frame of 1 or more (got '" + v + "')";
        return r;
      }
      // Frames count from 1 because GameApp::Step raises its counter before it compares.
      o.screenshots.push_back({n, v.substr(colon + 1)});
    } else if (a == "--snapshot-levels") {
      // The folder is optional: a following flag is not taken for it.
      if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].rfind("--", 0) != 0) o.snapshotLevels = args[++i];
      else o.snapshotLevels = std::string();
    } else if (a == "--size") {
      if (!value(v)) return r;
      // For "360x640" x is 3, giving 360 and 640. A second x, as in "360x640x2", fails in
      // ParseNumber.
      auto x = v.find('x');
      int w = 0, h = 0;
      // Small phones up to large tablets; anything else is a typo.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), w) || !ParseNumber(v.substr(x + 1), h) || w < 64 ||
          h < 64 || w > 4096 || h > 4096) {
        r.error = "option --size needs WIDTHxHEIGHT in pixels, each 64 to 4096 (got '" + v + "')";
        return r;
      }
      o.width = w;
      o.height = h;
    } else if (a == "--analytics") {
      if (!value(o.analyticsFile)) return r;
    } else {
      r.error = "unknown option '" + a + "'";
      return r;
    }
  }
  // A picture of a frame that never comes would be missing without a word.
  for (const auto& shot : o.screenshots)
    if (o.frames && shot.frame > *o.frames) {
      // With --frames 10 a shot of frame 10 passes and one of frame 11 is refused.
      r.error = "option --screenshot asks for frame " + std::to_string(shot.frame) + ", after the last of --frames " +
                std::to_string(*o.frames);
      return r;
    }
  // Set after the loop, so it holds wherever --headless stood.
  if (o.headless) o.fixedDt = true;
  return r;
}

}  // namespace df
