#pragma once

#include "ovobject.h"

#include <cstdio>
#include <string>

namespace Orvalin {

// One registered class: its id, its name and its create-or-copy function.
class OvObjectIndexEntry
{
public:
    OvObjectIndexEntry() = default;
    OvObjectIndexEntry(int id, const std::string& name, OvCreateFunction function);
    OvObjectIndexEntry(const OvObjectIndexEntry& other) = default;
    OvObjectIndexEntry& operator=(const OvObjectIndexEntry& other) = default;
    virtual ~OvObjectIndexEntry();

    bool operator==(const OvObjectIndexEntry& other) const;

    int get_id() const { return m_id; }
    const std::string& get_name() const { return m_name; }
    OvCreateFunction get_create_function() const { return m_createFunction; }
    void set_create_function(OvCreateFunction function) { m_createFunction = function; }
    // The class's known form read apart from its objects, or null; told at registration,
    // before any reading.
    const OvKnownForm* get_known_form() const { return m_knownForm; }
    void set_known_form(const OvKnownForm* form) { m_knownForm = form; }

    virtual void print(FILE* file, int indent) const;

private:
    int m_id = -1;
    std::string m_name;
    OvCreateFunction m_createFunction = nullptr;
    const OvKnownForm* m_knownForm = nullptr;
};

} // namespace Orvalin
