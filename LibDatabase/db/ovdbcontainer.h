#pragma once

#include "ovcast.h"
#include "ovdbobject.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovptrarrayindex.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace Orvalin {

// A tagged list of the child objects of one object ("A" accounts, "OS" object specifications,
// ...), through which the object registers, searches and empties its containers whatever their
// element type. A container never owns its objects: the database owns every stored object.
// Copying or comparing a container concerns its tag only, never the objects it lists.
class OvDBContainerBase
{
public:
    explicit OvDBContainerBase(const std::string& tag);
    OvDBContainerBase(const OvDBContainerBase& other);
    OvDBContainerBase& operator=(const OvDBContainerBase& other);
    virtual ~OvDBContainerBase();

    bool operator==(const OvDBContainerBase& other) const;

    // The base bodies list nothing: they succeed, find nothing and count 0.
    virtual std::ostream& dump(std::ostream& out, int indent) const;
    virtual int add(OvDBObject* object);
    // As add, but where the object's store order puts it among those listed: a container lists
    // its objects in the order of the database's object index.
    virtual int place(OvDBObject* object);
    virtual int remove(OvDBObject* object, bool quiet);
    virtual int clear();
    // Room for count more objects whose ids reach no further than largestId, so that adding
    // them one by one does not grow the list again and again. The list itself stays as it is.
    virtual void reserve(int count, int largestId);
    virtual OvDBObject* find_member(const std::string& memberTag) const;
    virtual void find_members(const std::string& memberTag, OvPtrArray<OvDBObject>& out) const;
    // The first of the objects find_members lists that passes the test.
    virtual OvDBObject* find_member_if(const std::string& memberTag,
                                       const OvDBMemberTest& test) const;
    virtual int count_members(const std::string& memberTag) const;

    const std::string& get_tag() const;
    void reset();

private:
    std::string m_tag;
};

std::ostream& operator<<(std::ostream& out, const OvDBContainerBase& container);

// Raises the refusal of an object that is null or not of the container's class.
int ov_db_container_cast_failed(OvErrHere location);
// Raises the refusal to remove an id that the container does not list.
int ov_db_container_not_found(int id, OvErrHere location);

// The container of the objects of class T: the objects in the order they were added, with an
// index by object id. Its change count moves whenever an object joins, leaves or moves in the list,
// so that what was derived from the list is known to hold the same objects in the same order while
// the count stands.
template <class T> class OvDBContainer : public OvDBContainerBase
{
public:
    explicit OvDBContainer(const std::string& tag) : OvDBContainerBase(tag), m_index(false) {}
    OvDBContainer(const OvDBContainer& other) : OvDBContainerBase(other), m_index(false) {}
    OvDBContainer& operator=(const OvDBContainer& other)
    {
        OvDBContainerBase::operator=(other);
        return *this;
    }
    ~OvDBContainer() override { m_index.clear(); }

    std::ostream& dump(std::ostream& out, int indent) const override
    {
        const std::string prefix = ov_indent_text(indent);
        out << prefix << "OvDBContainer" << std::endl;
        out << prefix << " Objects: " << std::endl;
        for (int i = 0; i < m_index.length(); ++i)
            m_index[i]->dump(out, indent + 1);
        return OvDBContainerBase::dump(out, indent + 1);
    }

    // An object already listed under its id stays where it is; another object of that id takes
    // its place at the end, so the list never keeps an object that the index has lost.
    int add(OvDBObject* object) override
    {
        T* item = ov_cast<T>(object);
        if (!item)
            return ov_db_container_cast_failed(OV_HERE);
        const int id = item->get_id();
        ++m_changes;
        if (m_index.add_if_free(item, id) == item)
            return OvErrC_ok;
        m_index.take(id);
        m_index.add(item, id);
        return OvErrC_ok;
    }

    int place(OvDBObject* object) override
    {
        T* item = ov_cast<T>(object);
        if (!item)
            return ov_db_container_cast_failed(OV_HERE);
        const int id = item->get_id();
        ++m_changes;
        if (T* listed = m_index.find(id))
            take_listed(listed, id);
        m_index.insert(item, first_after(item->get_store_order()), id);
        return OvErrC_ok;
    }

    int remove(OvDBObject* object, bool quiet) override
    {
        const int id = object ? object->get_id() : OvDBObject::kNoId;
        T* listed = m_index.find(id);
        if (!listed)
            return quiet ? int(OvErrC_ok) : ov_db_container_not_found(id, OV_HERE);
        ++m_changes;
        take_listed(listed, id);
        return OvErrC_ok;
    }

    int clear() override
    {
        ++m_changes;
        m_index.clear();
        return OvErrC_ok;
    }

    void reserve(int count, int largestId) override
    {
        m_index.reserve(m_index.length() + count, largestId);
    }

    OvDBObject* find_member(const std::string& memberTag) const override
    {
        return find_member_if(memberTag, [](const OvDBObject&) { return true; });
    }

    void find_members(const std::string& memberTag, OvPtrArray<OvDBObject>& out) const override
    {
        visit_members(memberTag, [&out](T* object) {
            out.add(object);
            return true;
        });
    }

    OvDBObject* find_member_if(const std::string& memberTag,
                               const OvDBMemberTest& test) const override
    {
        OvDBObject* found = nullptr;
        visit_members(memberTag, [&found, &test](T* object) {
            if (!test(*object))
                return true;
            found = object;
            return false;
        });
        return found;
    }

    int count_members(const std::string& memberTag) const override
    {
        int count = 0;
        visit_members(memberTag, [&count](T*) {
            ++count;
            return true;
        });
        return count;
    }

    // The listed objects in order, found by id through the index's map.
    const OvPtrArrayIndex<T>& get_index() const { return m_index; }
    std::uint64_t get_change_count() const { return m_changes; }

private:
    // The position after every listed object of that store order or an earlier one.
    int first_after(std::int64_t order) const
    {
        int low = 0;
        int high = m_index.length();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (m_index[middle]->get_store_order() <= order)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    // Found where its store order puts it, as the objects of a database are listed; searched
    // for among objects listed some other way.
    void take_listed(T* listed, int id)
    {
        const int at = first_after(listed->get_store_order()) - 1;
        if (at >= 0 && m_index[at] == listed)
            m_index.take_at(at, id);
        else
            m_index.take(id);
    }

    // Hands visit the objects with exactly that member tag, in order, while it answers true.
    // Objects share the text of equal tags, so a text met before needs no comparing again.
    template <class Visit> void visit_members(const std::string& memberTag, Visit visit) const
    {
        const std::string* matching = nullptr;
        for (int i = 0; i < m_index.length(); ++i) {
            const std::string& tag = m_index[i]->get_member_tag();
            if (&tag != matching) {
                if (tag != memberTag)
                    continue;
                matching = &tag;
            }
            if (!visit(m_index[i]))
                return;
        }
    }

    OvPtrArrayIndex<T> m_index;
    std::uint64_t m_changes = 0; // only ever grows, a clear included
};

} // namespace Orvalin
