#pragma once

namespace Orvalin {

// Registers the finance windows' compiled-in icons (finance.qrc). The library is static, so the
// linker keeps the resources only when something calls this; the windows do before they load an
// icon, and calling it again does nothing.
void ov_finance_init_resources();

} // namespace Orvalin
