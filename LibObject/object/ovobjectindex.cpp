#include "ovobjectindex.h"
#include "ovindent.h"
#include "ovobjectindexentry.h"
#include "ovptrarray.h"

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace Orvalin {

struct OvObjectIndex::Impl {
    // The entry with id n stands at position n.
    OvPtrArray<OvObjectIndexEntry> m_entries{true};
    // Hashed: every object read looks its class up, and registers it again as it is made.
    std::unordered_map<std::string, OvObjectIndexEntry*> m_byName;
    // A file may be read on more than one thread while a class registers for the first time.
    mutable std::shared_mutex m_guard;
    // The entry found last: a file's blocks of one class mostly follow each other, and an entry
    // never changes or leaves while the index lives. Any thread may read.
    mutable std::atomic<OvObjectIndexEntry*> m_lastFound{nullptr};
};

OvObjectIndex::OvObjectIndex() : m_impl(std::make_unique<Impl>()) {}

OvObjectIndex::~OvObjectIndex() = default;

int OvObjectIndex::register_class(const std::string& name, OvCreateFunction function, int* idOut)
{
    const OvObjectIndexEntry* known = find_by_name(name);
    if (!known) {
        const std::unique_lock<std::shared_mutex> lock(m_impl->m_guard);
        const auto [it, added] = m_impl->m_byName.try_emplace(name, nullptr);
        if (added) {
            it->second = new OvObjectIndexEntry(m_impl->m_entries.length(), name, function);
            m_impl->m_entries.add(it->second);
        }
        known = it->second;
    }
    const int id = known->get_id();
    if (idOut)
        *idOut = id;
    return id;
}

OvObjectIndexEntry* OvObjectIndex::find_by_id(int id) const
{
    if (id < 0)
        return nullptr;
    return m_impl->m_entries.get(id);
}

OvObjectIndexEntry* OvObjectIndex::find_by_name(const std::string& name) const
{
    OvObjectIndexEntry* last = m_impl->m_lastFound.load(std::memory_order_acquire);
    if (last && last->get_name() == name)
        return last;
    const std::shared_lock<std::shared_mutex> lock(m_impl->m_guard);
    const auto it = m_impl->m_byName.find(name);
    if (it == m_impl->m_byName.end())
        return nullptr;
    m_impl->m_lastFound.store(it->second, std::memory_order_release);
    return it->second;
}

int OvObjectIndex::get_count() const
{
    return m_impl->m_entries.length();
}

void OvObjectIndex::print(FILE* file, int indent) const
{
    fprintf(file, "%sOvObjectIndex Object:\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str());
    for (int i = 0; i < m_impl->m_entries.length(); ++i)
        m_impl->m_entries[i]->print(file, indent + 1);
}

} // namespace Orvalin
