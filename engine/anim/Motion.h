#pragma once
// The player's reduced-motion choice, read by whatever moves for show (confetti, flashes,
// shakes, pops): with it on they are left out or shown still. What the game needs to tell the
// player (a mark where a stroke was refused) still shows, without the motion.
namespace df {

struct Motion {
  static inline bool reduced = false;
};

}  // namespace df
