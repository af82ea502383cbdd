#pragma once
// The player's chosen language from the player record, for the locale service's start-up rule.
#include <string>

namespace df {

/// The player record's language; "" while the player database is not ready, or when the
/// field is null or empty.
std::string PlayerRecordLanguage();
/// Whether the player database is up, so PlayerRecordLanguage() reads the record.
bool PlayerRecordReady();

}  // namespace df
