#pragma once
// The game's vibration feedback: one vibration of GameSettings.vibrationDuration milliseconds at
// vibrationAmplitude, then a light haptic pulse; both only while the player's vibration is on.
namespace df::Vibration {

void Feedback();

}  // namespace df::Vibration
