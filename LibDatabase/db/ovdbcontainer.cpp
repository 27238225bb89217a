/*
 * Holds the tag of a container and gives the defaults behind its virtual interface, so a caller
 * can work through the base whatever the element type. Only the tag is state here; the typed
 * template keeps the objects and overrides the list operations.
 */
#include "ovdbcontainer.h"

namespace Orvalin {

OvDBContainerBase::OvDBContainerBase(const std::string& tag)
{
    reset();
    m_tag = tag;
}

OvDBContainerBase::OvDBContainerBase(const OvDBContainerBase& other)
{
    reset();
    *this = other;
}

OvDBContainerBase& OvDBContainerBase::operator=(const OvDBContainerBase& other)
{
    if (this != &other)
        m_tag = other.m_tag;
    return *this;
}

OvDBContainerBase::~OvDBContainerBase() = default;

bool OvDBContainerBase::operator==(const OvDBContainerBase& other) const
{
    return m_tag == other.m_tag;
}

// The typed container calls this last, one level deeper, so the tag prints after its objects.
std::ostream& OvDBContainerBase::dump(std::ostream& out, int indent) const
{
    const std::string prefix = ov_indent_text(indent);
    out << prefix << "OvDBContainerBase" << std::endl;
    out << prefix << " tag: " << m_tag << std::endl;
    return out;
}

int OvDBContainerBase::add(OvDBObject*)
{
    return OvErrC_ok;
}

int OvDBContainerBase::place(OvDBObject*)
{
    return OvErrC_ok;
}

int OvDBContainerBase::remove(OvDBObject*, bool)
{
    return OvErrC_ok;
}

int OvDBContainerBase::clear()
{
    return OvErrC_ok;
}

void OvDBContainerBase::reserve(int, int) {}

OvDBObject* OvDBContainerBase::find_member(const std::string&) const
{
    return nullptr;
}

void OvDBContainerBase::find_members(const std::string&, OvPtrArray<OvDBObject>&) const {}

// Through find_members, so that a container that lists its members some other way finds the
// same ones.
OvDBObject* OvDBContainerBase::find_member_if(const std::string& memberTag,
                                              const OvDBMemberTest& test) const
{
    // False keeps the array from owning the objects, so they outlive this local list.
    OvPtrArray<OvDBObject> members(false);
    find_members(memberTag, members);
    for (int i = 0; i < members.length(); ++i)
        if (test(*members[i]))
            return members[i];
    return nullptr;
}

int OvDBContainerBase::count_members(const std::string&) const
{
    return 0;
}

const std::string& OvDBContainerBase::get_tag() const
{
    return m_tag;
}

// Empties the tag only; clear is the one that empties the list and leaves the tag.
void OvDBContainerBase::reset()
{
    m_tag.clear();
}

std::ostream& operator<<(std::ostream& out, const OvDBContainerBase& container)
{
    // dump is virtual, so a typed container prints its objects even through a base reference.
    return container.dump(out, 0);
}

int ov_db_container_cast_failed(OvErrHere location)
{
    return ov_err_error(OvErrC_DynamicCast, location, "Could not cast to OvDBObject.");
}

// A null object passed to remove is reported here under OvDBObject::kNoId; a quiet removal does
// not come here.
int ov_db_container_not_found(int id, OvErrHere location)
{
    return ov_err_error(OvErrC_NullPointer, location, "Could not locate object id %d to delete.",
                        id);
}

} // namespace Orvalin
