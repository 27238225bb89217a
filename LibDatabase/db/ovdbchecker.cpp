#include "ovdbchecker.h"
#include "ovdump.h"

#include <ostream>

namespace Orvalin {

struct OvDBChecker::Impl {
    OvDatabase* m_database = nullptr; // not owned; null when detached
};

OvDBChecker::OvDBChecker() : m_impl(std::make_unique<Impl>())
{
    reset();
}

OvDBChecker::OvDBChecker(const OvDBChecker& other) : OvDBChecker()
{
    *this = other;
}

OvDBChecker& OvDBChecker::operator=(const OvDBChecker& other)
{
    if (this != &other)
        m_impl->m_database = other.m_impl->m_database;
    return *this;
}

OvDBChecker::~OvDBChecker() = default;

void OvDBChecker::reset()
{
    m_impl->m_database = nullptr;
}

void OvDBChecker::set_database(OvDatabase* database)
{
    m_impl->m_database = database;
}

OvDatabase* OvDBChecker::get_database() const
{
    return m_impl->m_database;
}

std::ostream& OvDBChecker::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBChecker", out, indent);
    dump.flush();
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDBChecker& checker)
{
    return checker.dump(out, 0);
}

} // namespace Orvalin
