#pragma once
// XDG_RUNTIME_DIR for the desktop libraries that expect one: the display and sound clients print
// an error when it is missing. Call before SDL starts a subsystem.
#include <string>

namespace tb {

// The runtime folder in use. When XDG_RUNTIME_DIR is unset or does not name a folder, it is set
// to a private folder (mode 0700) made for this process under the temporary folder and removed at
// exit; empty when even that cannot be made.
std::string ensureRuntimeDir();

}  // namespace tb
