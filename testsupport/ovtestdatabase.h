#pragma once

#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovtesterror.h"

#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace Orvalin {

// A stored object with one child container, as the finance records hold theirs.
class TestNode : public OvDBObject
{
public:
    static constexpr const char* kName = "TestNode";
    static constexpr const char* kChildTag = "N";

    TestNode()
    {
        add_container(&m_children);
        register_class();
    }
    TestNode(const TestNode& other) : OvDBObject(other)
    {
        add_container(&m_children);
        register_class();
    }
    TestNode& operator=(const TestNode& other)
    {
        OvDBObject::operator=(other);
        return *this;
    }

    void register_class() override { register_as(kName, &TestNode::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<TestNode>(out, from, kName);
    }

    int child_count() const { return m_children.get_index().length(); }
    OvDBObject* child_at(int i) const { return m_children.get_index()[i]; }
    // How many children the list has room for before it must move.
    int child_room() const { return m_children.get_index().capacity(); }

private:
    OvDBContainer<OvDBObject> m_children{kChildTag};
};

inline const int kTestNodeRegistered =
    OvObject::register_creator(TestNode::kName, &TestNode::create);

// A node whose reading finds no memory left while a Hunger lives, as the reading of a large file
// does under a memory limit. Reading threads may ask too.
class HungryNode : public TestNode
{
public:
    static constexpr const char* kName = "HungryNode";

    class Hunger
    {
    public:
        Hunger() { s_hungry = true; }
        ~Hunger() { s_hungry = false; }
        Hunger(const Hunger&) = delete;
        Hunger& operator=(const Hunger&) = delete;
    };

    HungryNode() { register_class(); }
    HungryNode(const HungryNode& other) : TestNode(other) { register_class(); }
    HungryNode& operator=(const HungryNode& other) = default;

    void register_class() override { register_as(kName, &HungryNode::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<HungryNode>(out, from, kName);
    }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        if (in && s_hungry)
            throw std::bad_alloc();
        return TestNode::serialise(in, out, prefix);
    }

private:
    static inline std::atomic<bool> s_hungry{false};
};

inline const int kHungryNodeRegistered =
    OvObject::register_creator(HungryNode::kName, &HungryNode::create);

// A database with a top-level container "T", as the finance database has its record
// containers, and hooks a test can watch or replace.
class TestDatabase : public OvDatabase
{
public:
    static constexpr const char* kItemTag = "T";

    TestDatabase() : OvDBObject(), OvDatabase("TestApp") { add_container(&m_items); }
    // The body calls background_task, which uses this class's members.
    ~TestDatabase() override { stop_thread(); }

    int object_spec_changed(OvObjectSpec* spec) override
    {
        m_changedSpecs.push_back(spec);
        return OvErrC_ok;
    }
    int update_derived_data() override
    {
        ++m_derivedUpdates;
        return OvErrC_ok;
    }
    int background_task() override { return m_task ? m_task() : OvErrC_ok; }
    // A save reads its file back into one of these.
    OvDatabase* create_database(const std::string&) override { return new TestDatabase; }
    int apply_spec(OvDBObject* object, int specId) override
    {
        return m_applySpec ? m_applySpec(object, specId) : OvDatabase::apply_spec(object, specId);
    }
    // Opening resolves, generates and applies the specifications only when a test asks for it:
    // the store's tests see just the specifications they add.
    int post_load(bool seriousOnly) override
    {
        return m_fullPostLoad ? OvDatabase::post_load(seriousOnly) : parse_all_queries(seriousOnly);
    }

    int item_count() const { return m_items.get_index().length(); }

    std::vector<OvObjectSpec*> m_changedSpecs;
    int m_derivedUpdates = 0;
    std::function<int()> m_task;
    std::function<int(OvDBObject*, int)> m_applySpec;
    bool m_fullPostLoad = false;

private:
    OvDBContainer<OvDBObject> m_items{kItemTag};
};

// Resolves, generates and applies the specifications on every open, as an application's database
// does, also for the copy that a save reads its file back into.
class SpecTestDatabase : public TestDatabase
{
public:
    SpecTestDatabase() { m_fullPostLoad = true; }
    OvDatabase* create_database(const std::string&) override { return new SpecTestDatabase; }
};

inline int ov_test_open_unnamed(OvDatabase& database, bool readOnly = false)
{
    return database.open(std::string(), readOnly, false, std::string(), false, false, false,
                         std::string(), false, false);
}

// Gives an object a specification id the way a stored block does.
inline int ov_test_set_spec_id(OvDBObject& object, int specId)
{
    return object.read_from_string("{" + object.class_name() + "\n!O!" + std::to_string(specId) +
                                   "\n}\n");
}

// A loaded, unnamed database holding the specification "Default", so that objects without a
// specification of their own have one to bind to.
class DatabaseFixture : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db));
        m_default = add_spec(OvDB_DefaultSpec);
        ASSERT_NE(nullptr, m_default);
    }

    OvObjectSpec* add_spec(const std::string& name, const std::vector<std::string>& inherits = {},
                           std::vector<OvObjectSpecChild*> children = {})
    {
        auto* spec = new OvObjectSpec(name);
        for (const std::string& base : inherits)
            spec->add_inherit(base);
        for (OvObjectSpecChild* child : children)
            spec->add_child(child);
        return ov_err_is_error(m_db.add_object_spec(spec)) ? nullptr : spec;
    }

    // A node under the parent's container (the database's "T" by default).
    TestNode* add_node(OvDBObject* parent = nullptr, const std::string& memberTag = std::string())
    {
        auto* node = new TestNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : TestDatabase::kItemTag;
        return ov_err_is_error(
                   m_db.add_object(node, holder, tag, memberTag, OvDBObject::kNoId, std::string()))
                   ? nullptr
                   : node;
    }

    TestDatabase m_db;
    OvObjectSpec* m_default = nullptr;
};

} // namespace Orvalin
