/*
 * Defines a small record class for storage tests and helpers that build variables and turn objects
 * into text and back. A record registers its name with a creator function, and its one integer
 * goes through the same serialising method in both directions, ahead of the inherited part. A test
 * can write an object out as text, read that back as a chosen type and compare the two.
 */
#pragma once

#include "ovdbobject.h"
#include "ovdbscript.h"
#include "ovsrlvalue.h"
#include "ovvariable.h"

#include <memory>
#include <string>

namespace Orvalin {

// A stored class of its own, as the finance records are: one member, then the stored-object
// part under a prefix.
class TestRecord : public OvDBObject
{
public:
    static constexpr const char* kName = "TestRecord";

    TestRecord() { register_class(); }
    TestRecord(const TestRecord& other) : OvDBObject(other), m_amount(other.m_amount)
    {
        // Called here again because a virtual call made while the base part is constructed can't
        // reach this class's override.
        register_class();
    }
    TestRecord& operator=(const TestRecord& other)
    {
        OvDBObject::operator=(other);
        m_amount = other.m_amount;
        return *this;
    }
    bool operator==(const TestRecord& other) const
    {
        return OvDBObject::operator==(other) && m_amount == other.m_amount;
    }
    bool is_equal(const OvDBObject& other) const override { return is_equal_as(*this, other); }
    bool is_equal_complete() const override { return is_equal_complete_as(*this); }

    void register_class() override { register_as(kName, &TestRecord::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<TestRecord>(out, from, kName);
    }

    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        OvSrlValue<int> amount(m_amount);
        if (ov_err_is_error(serialise_value(in, out, prefix, "amt", amount)))
            return ov_err_pass(OV_HERE, nullptr);
        // The caller's prefix reaches only "amt"; the inherited part gets "D" whatever was passed
        // in.
        return OvDBObject::serialise(in, out, "D");
    }

    int m_amount = 0;
};

// Being inline, this is one variable however many sources include the header, so the creator is
// registered once, during static initialisation.
inline const int kTestRecordRegistered =
    OvObject::register_creator(TestRecord::kName, &TestRecord::create);

// A variable with the given kind flags.
inline OvVariable* ov_test_variable(const std::string& tag, const std::string& value,
                                    bool initialised, bool derived = false, bool sysValue = false,
                                    bool prompt = false)
{
    auto* variable = new OvVariable(tag, value, initialised);
    variable->set_derived(derived);
    variable->set_sys_value(sysValue);
    if (prompt)
        variable->set_prompt(true);
    return variable;
}

// Reads a block back as whatever class it names.
template <class T> std::unique_ptr<T> ov_test_read_back(const std::string& text)
{
    OvObject* object = nullptr;
    const int rc = OvObject::create_from_string(text, &object);
    // Owned before any check, so an error or a block of another class frees the object: asking for
    // a TestRecord from a TestNode block gives null.
    std::unique_ptr<OvObject> owned(object);
    T* typed = dynamic_cast<T*>(owned.get());
    if (ov_err_is_error(rc) || !typed)
        return nullptr;
    owned.release();
    return std::unique_ptr<T>(typed);
}

inline std::string ov_test_text(const OvObject& object)
{
    std::string text;
    object.to_string(text);
    return text;
}

} // namespace Orvalin
