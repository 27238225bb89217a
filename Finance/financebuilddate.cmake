# Writes the header that holds the day of the build ("16 Dec 2026", UTC), run at every build.
# The header is rewritten only when the day changed, so a build on the same day compiles nothing
# again. string(TIMESTAMP) takes the time from SOURCE_DATE_EPOCH when it is set, so a
# reproducible build dates itself by its sources.
# Usage: cmake -DOUTPUT=<header> -P financebuilddate.cmake
string(TIMESTAMP day "%d" UTC)
string(REGEX REPLACE "^0" "" day "${day}")
string(TIMESTAMP month_year "%b %Y" UTC)
set(content "#pragma once\n\n// Written by the build: the day it ran.\n")
string(APPEND content "constexpr char kOvBuildDate[] = \"${day} ${month_year}\";\n")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
