#pragma once

#include "ovdump.h"
#include "ovobject.h"

#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace Orvalin {

// The plumbing every stored class repeats, written once. Derived is the class itself, Base the
// stored class it extends (OvObject or one of its subclasses). Derived gives:
//
//   static constexpr const char* kName = "OvThing"; // the class name blocks carry
//   auto stored_members() const { return std::tie(m_count, m_name); } // what == compares
//
// and, if stored_members is private, `friend OvStored;`. It gets registration under kName, the
// create function, a copy that carries kName's id whatever class the source was registered as,
// the comparison of the base part and the listed members, and the base part's entries and dump. Its
// own copy constructor and assignment can then be the defaults.
template <class Derived, class Base> class OvStored : public Base
{
public:
    void register_class() override
    {
        static const int classId = OvObject::register_creator(Derived::kName, &Derived::create);
        this->take_class_id(classId);
    }

    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<Derived>(out, from, Derived::kName);
    }

    bool operator==(const Derived& other) const
    {
        return Base::operator==(other) && self().stored_members() == other.stored_members();
    }

protected:
    OvStored() { register_class(); }
    // The base's own constructors; a copy goes to the copy constructor below.
    template <class First, class... Rest,
              class = std::enable_if_t<!std::is_base_of_v<OvStored, std::decay_t<First>>>>
    explicit OvStored(First&& first, Rest&&... rest)
        : Base(std::forward<First>(first), std::forward<Rest>(rest)...)
    {
        register_class();
    }
    OvStored(const OvStored& other) : Base(other) { register_class(); }
    OvStored& operator=(const OvStored& other) = default;
    ~OvStored() override = default;

    // The base part's entries under prefix, after the class's own.
    int serialise_base(std::istream* in, std::ostream* out, const std::string& prefix)
    {
        if (ov_err_is_error(Base::serialise(in, out, prefix)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

    // The base part as the dump's "Base Class" section, one level deeper.
    std::ostream& dump_base(OvDump& dump, int indent) const
    {
        return Base::dump(dump.section("Base Class"), indent + 1);
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};

// The object's debug dump.
template <class Derived, class Base>
std::ostream& operator<<(std::ostream& out, const OvStored<Derived, Base>& object)
{
    return object.dump(out, 0);
}

// A class's private part, held by pointer and copied as a value, so that the class's copy
// constructor and assignment can be the defaults (defaulted where T is complete).
template <class T> class OvImplPtr
{
public:
    OvImplPtr() : m_ptr(std::make_unique<T>()) {}
    OvImplPtr(const OvImplPtr& other) : m_ptr(std::make_unique<T>(*other.m_ptr)) {}
    OvImplPtr& operator=(const OvImplPtr& other)
    {
        *m_ptr = *other.m_ptr;
        return *this;
    }

    T* operator->() const { return m_ptr.get(); }
    T& operator*() const { return *m_ptr; }

private:
    std::unique_ptr<T> m_ptr;
};

} // namespace Orvalin
