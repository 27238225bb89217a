#pragma once

#include <iosfwd>
#include <memory>

namespace Orvalin {

class OvDatabase;

// The consistency checker that every database holds: it finds stored objects that do not fit
// their object specifications. It only knows the database it checks; the database binds it to
// itself when it is constructed and after a copy, and never hands over ownership.
class OvDBChecker
{
public:
    OvDBChecker();
    OvDBChecker(const OvDBChecker& other);
    // Takes the other's database.
    OvDBChecker& operator=(const OvDBChecker& other);
    virtual ~OvDBChecker();

    // Detaches the database.
    void reset();

    void set_database(OvDatabase* database);
    OvDatabase* get_database() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBChecker& checker);

} // namespace Orvalin
