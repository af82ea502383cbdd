#pragma once
// What the game reads from outside, one input at a time, as the fuzzers and the short fuzz run
// in the tests feed it: a prefab or level, a scene, an input script, a translated format, a
// picture, a settings asset. Each
// must come back without a crash, a hang or a sanitizer report, however broken the input is.
#include <string_view>

namespace df::fuzz {

/// Once per process: the shipped assets as the root (nested prefabs resolve), logging quiet.
void Setup();
/// A prefab or level file: parsed, built, instantiated and run for two frames, then dropped.
void PrefabInput(std::string_view bytes);
/// A scene file: its objects built into a fresh scene and run for two frames.
void SceneInput(std::string_view bytes);
/// An input script.
void ScriptInput(std::string_view bytes);
/// A format up to the first newline; the rest gives the arguments and a value pattern.
void FormatInput(std::string_view bytes);
/// An SVG picture: checked, measured and drawn small, as the art is.
void SvgInput(std::string_view bytes);
/// A PNG picture, as a level icon is read.
void PngInput(std::string_view bytes);
/// A settings asset, read into each of the game's settings objects and checked as the level
/// checker checks the game's own.
void SettingsInput(std::string_view bytes);

}  // namespace df::fuzz
