/*
 * Gives a sound value a printable name.
 */
#include "gameplay/SoundTypes.h"

#include <string>

namespace df {

const char* SoundTypeName(SoundTypes type) {
  const auto i = static_cast<int32_t>(type);
  if (i >= 0 && i < EnumNames<SoundTypes>::count) return EnumNames<SoundTypes>::names[i];
  // Per thread; the returned pointer holds until that thread's next unnamed value.
  static thread_local std::string number;
  number = std::to_string(i);
  return number.c_str();
}

}  // namespace df
