#pragma once

#include <clocale>

namespace Orvalin {

// Switches LC_NUMERIC to an installed locale whose decimal separator is a comma, for tests that
// prove numbers in files do not follow the user's locale; "C" again when it goes. ./test.sh
// generates de_DE.UTF-8 where it is missing, so only a machine set up by hand lacks one.
class OvTestCommaLocale
{
public:
    OvTestCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (setlocale(LC_NUMERIC, name)) {
                m_name = name;
                break;
            }
    }
    ~OvTestCommaLocale() { setlocale(LC_NUMERIC, "C"); }
    OvTestCommaLocale(const OvTestCommaLocale&) = delete;
    OvTestCommaLocale& operator=(const OvTestCommaLocale&) = delete;

    // Null when no such locale is installed.
    const char* name() const { return m_name; }

private:
    const char* m_name = nullptr;
};

} // namespace Orvalin
