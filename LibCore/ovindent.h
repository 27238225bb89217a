#pragma once

#include <string>

namespace Orvalin {

constexpr int kOvIndentWidth = 4;      // blanks per indent level of every dump
constexpr int kOvPrintMaxIndent = 100; // the older print dumps stop indenting here

// The indentation text of a dump line; a negative maxLevels means no limit.
inline std::string ov_indent_text(int indent, int maxLevels = -1)
{
    if (indent < 0)
        indent = 0;
    if (maxLevels >= 0 && indent > maxLevels)
        indent = maxLevels;
    return std::string(static_cast<size_t>(indent) * kOvIndentWidth, ' ');
}

} // namespace Orvalin
