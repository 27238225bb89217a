#pragma once

#include <string>

namespace Orvalin {

// The directories the framework and the windows work in, asked afresh on every call; none is
// created here. The two toolkit locations end without a separator, so callers add "/" before a
// file name, and take the organisation and application names set before the call.

// HOME; "." when it is unset or empty.
std::string ov_get_home_dir();
// The per-user data directory (error log, user configuration file).
std::string ov_get_data_dir();
// The user's documents directory.
std::string ov_get_documents_dir();

} // namespace Orvalin
