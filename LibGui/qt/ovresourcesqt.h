#pragma once

namespace Orvalin {

// The resource path of the window icon that the framework's dialogs show.
constexpr const char* kOvWindowIcon = ":/icons/ledger.png";

// Registers the icons compiled into this library. The libraries are static, so nothing
// registers them by itself: whatever uses a resource path of them calls this first. Calling it
// again does nothing.
void ov_init_gui_resources();

} // namespace Orvalin
