/*
 * Finds the home directory in the environment and the data and documents directories through the
 * toolkit, trimming the toolkit's answers to one form.
 */
#include "ovdirs.h"

#include "textutils.h"

#include <QStandardPaths>

#include <cstdlib>

namespace Orvalin {

namespace {

// "/home/u/docs//" becomes "/home/u/docs". An empty path, the toolkit's answer when it knows no
// location, stays empty, as the size is tested before back.
std::string without_trailing_separator(std::string path)
{
    // The root itself keeps its one separator.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string toolkit_location(QStandardPaths::StandardLocation location)
{
    return without_trailing_separator(ov_from_qstring(QStandardPaths::writableLocation(location)));
}

} // namespace

std::string ov_get_home_dir()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return ".";
    return home;
}

std::string ov_get_data_dir()
{
    return toolkit_location(QStandardPaths::AppDataLocation);
}

std::string ov_get_documents_dir()
{
    return toolkit_location(QStandardPaths::DocumentsLocation);
}

} // namespace Orvalin
