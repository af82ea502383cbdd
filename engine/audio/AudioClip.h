#pragma once
// A sound asset: "Sounds/Tap" is assets/Sounds/Tap.ogg (or .wav). Loading reads only the file's
// header (length, rate, channels), so the silent backend knows how long a clip plays; the mixer
// decodes the samples itself on first play.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Fields.h"

namespace df {

class AudioClip {
 public:
  /// The clip of an asset path, cached by file; null (and an error logged) when it is missing or
  /// not a readable Ogg Vorbis or PCM WAV file.
  static std::shared_ptr<const AudioClip> Load(std::string_view path);
  /// A clip that exists only in memory (tests): no file, the given length.
  static std::shared_ptr<const AudioClip> Make(std::string name, float lengthSeconds);
  /// Drops cached clips (tests, a changed assets folder).
  static void ClearCache();

  /// The asset path it was loaded from ("Sounds/Tap").
  const std::string& name() const { return _name; }
  const std::filesystem::path& file() const { return _file; }
  /// Seconds.
  float length() const { return _length; }
  int frequency() const { return _frequency; }
  int channels() const { return _channels; }

 private:
  std::string _name;
  std::filesystem::path _file;
  float _length = 0;
  int _frequency = 0;
  int _channels = 0;
};

/// A clip field is an asset path ("Sounds/Tap") or null.
template <>
struct FieldCodec<std::shared_ptr<const AudioClip>> {
  static bool Read(const Json& j, std::shared_ptr<const AudioClip>& out, LoadContext& ctx, const std::string& field);
};

}  // namespace df
