#pragma once

#include "ovobject.h"
#include "ovsingleton.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Orvalin {

class OvObjectIndexEntry;

// The class registry: class name to a class id and a create-or-copy function. Ids are handed
// out 0, 1, 2, ... in the order of first registration and never change; a name registered again
// (as every class does from its constructors) finds its entry and keeps its first function. The
// singleton is created on first use, so registering from any static initialiser is safe.
class OvObjectIndex : public OvSingleton<OvObjectIndex>
{
public:
    OvObjectIndex();
    OvObjectIndex(const OvObjectIndex&) = delete;
    OvObjectIndex& operator=(const OvObjectIndex&) = delete;
    ~OvObjectIndex() override;

    // Answers the class id, also stored in *idOut when given.
    int register_class(const std::string& name, OvCreateFunction function, int* idOut);
    // Null for a negative id; an id at or beyond the count raises the array's bounds error.
    OvObjectIndexEntry* find_by_id(int id) const;
    // Exact, case-sensitive match; null when no class registered the name.
    OvObjectIndexEntry* find_by_name(const std::string& name) const;
    int get_count() const;

    virtual void print(FILE* file, int indent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
