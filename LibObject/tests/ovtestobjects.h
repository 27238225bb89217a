#pragma once

#include "ovobject.h"
#include "ovsrlobjectarray.h"
#include "ovsrlstringmaparray.h"
#include "ovsrlvalue.h"
#include "ovsrlvaluevector.h"

#include <string>
#include <vector>

namespace Orvalin {

// A stored class with a member of every kind the format knows.
class TstItem : public OvObject
{
public:
    static constexpr const char* kName = "TstItem";

    TstItem() { reset(); }
    TstItem(const TstItem& other);
    TstItem& operator=(const TstItem& other);

    bool operator==(const TstItem& other) const;

    void reset();
    void register_class() override;
    static int create(OvObject** out, const OvObject* from);
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    int m_count = 0;
    double m_amount = 0.0;
    bool m_flag = false;
    char m_kind = 'x';
    std::string m_name;
    OvPtrArray<std::string> m_notes{true};
    std::vector<std::string> m_words;
    OvStringMap m_qualifiers{true};
    std::vector<int> m_ids;
    OvPtrArray<std::string> m_lines{true};
    OvPtrArray<OvObject> m_children{true};
};

// A derived class that qualifies its base's members with the prefix "B".
class TstDerived : public TstItem
{
public:
    static constexpr const char* kName = "TstDerived";

    TstDerived() { reset(); }
    TstDerived(const TstDerived& other);

    void reset();
    void register_class() override;
    static int create(OvObject** out, const OvObject* from);
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    std::string m_extra;
};

// Another registered class that shares the tag "name" with TstItem.
class TstOther : public OvObject
{
public:
    static constexpr const char* kName = "TstOther";

    TstOther() { reset(); }
    TstOther(const TstOther& other) : OvObject(other), m_name(other.m_name) { register_class(); }

    void reset();
    void register_class() override;
    static int create(OvObject** out, const OvObject* from);
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    std::string m_name;
};

// Its name is in the registry without a create function.
class TstNoCreator : public OvObject
{
public:
    static constexpr const char* kName = "TstNoCreator";
    TstNoCreator() { register_class(); }
    void register_class() override;
};

// A class whose create function answers success without an object.
class TstEmptyCreator : public OvObject
{
public:
    static constexpr const char* kName = "TstEmptyCreator";
    static int create(OvObject** out, const OvObject* from);
};

// Never registered: class id -1.
class TstUnregistered : public OvObject
{
};

} // namespace Orvalin
