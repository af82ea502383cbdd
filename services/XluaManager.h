#pragma once
// Kept for the scripting layer the publisher's template reserves: one instance on its own
// object that survives scene loads, made on first use. It does nothing yet.
#include "services/Singleton.h"

namespace df {

class XluaManager : public SingletonAutoComponent<XluaManager> {};

}  // namespace df
