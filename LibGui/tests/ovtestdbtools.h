#pragma once

#include "ovdatabase.h"
#include "ovobjectspec.h"
#include "ovtestfiles.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

// What the database's child-creation hook was asked for.
struct SpareCall {
    int parentId;
    std::string memberTag;
    int specId;
    bool childCleared;
};

// A test database whose child-creation hook records its calls and makes the child.
class ToolsDatabase : public TestDatabase
{
public:
    int spare_hook(OvDBObject* parent, const std::string& memberTag, int specId,
                   OvDBObject** child) override
    {
        m_spareCalls.push_back({parent ? parent->get_id() : -1, memberTag, specId, !*child});
        auto* node = new TestNode;
        if (ov_err_is_error(add_object(node, parent, TestNode::kChildTag, memberTag, specId, "")))
            return ov_err_pass(OV_HERE, nullptr);
        *child = node;
        return OvErrC_ok;
    }

    std::vector<SpareCall> m_spareCalls;
};

// A named database file with specifications whose children are of several kinds: "Many" holds
// "Item"s of "Base" and its inheritors (one of them indirect, one defunct) and "Note"s of
// "Plain", "One" only "Note"s, "Plain" nothing; "Folder"s hold "Folder"s, and a "Holder" must
// hold at least one "Part".
class DbToolsFixture : public DatabaseFilesFixture
{
protected:
    void SetUp() override
    {
        DatabaseFilesFixture::SetUp();
        m_db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, m_db.create(m_file, false, std::string(), false)) << m_echo.str();
        const std::vector<std::pair<std::string, std::string>> specs = {
            {"Plain", ""},
            {"Base", ""},
            {"Mid", "inherits Base;"},
            {"Leaf", "inherits Mid;"},
            {"Old", "inherits Base;\ndefunct;"},
            {"One", "$[Note] = ${Plain}[];\n$[Single] = ${Plain};"},
            {"Many", "$[Item] = ${Base}[];\n$[Note] = ${Plain}[];"},
            {"Folder", "$[Item] = ${Folder}[];"},
            {"Holder", "$[Part] = ${Folder}[+];"},
        };
        for (const auto& [name, text] : specs) {
            auto* spec = new OvObjectSpec(name);
            spec->set_text(text);
            ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(spec)) << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, m_db.resolve_specs(false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.apply_specs()) << m_echo.str();
    }

    int spec_id(const std::string& name) const
    {
        const OvObjectSpec* spec = m_db.find_object_spec(name);
        return spec ? spec->get_id() : OvDBObject::kNoId;
    }

    std::string spec_name(const OvDBObject* object) const
    {
        const OvObjectSpec* spec = m_db.get_object_spec(object->get_spec_id());
        return spec ? spec->get_name() : std::string();
    }

    // A node named by its variable "Name", at the top level or under the parent.
    TestNode* add(const std::string& name, const std::string& spec, OvDBObject* parent = nullptr,
                  const std::string& memberTag = std::string())
    {
        auto* node = new TestNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : TestDatabase::kItemTag;
        if (ov_err_is_error(m_db.add_object(node, holder, tag, memberTag, spec_id(spec), "")) ||
            ov_err_is_error(node->set_variable("Name", name, false))) {
            ADD_FAILURE() << m_echo.str();
            return nullptr;
        }
        return node;
    }

    bool is_live(int id) const
    {
        const OvDBObject* object = m_db.get_object(id);
        return object && object->get_state() != OvDBObject::kStateDeleted;
    }

    ToolsDatabase m_db;
};

// The entries, the label and the current entry of the item dialogs shown while it lives.
class ItemListSpy : public QObject
{
public:
    struct Shown {
        QString label;
        QStringList items;
        QString current;
    };

    ItemListSpy() { qApp->installEventFilter(this); }
    ~ItemListSpy() override { qApp->removeEventFilter(this); }
    ItemListSpy(const ItemListSpy&) = delete;
    ItemListSpy& operator=(const ItemListSpy&) = delete;

    std::vector<Shown> m_shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QInputDialog*>(watched);
        if (dialog && event->type() == QEvent::Show)
            m_shown.push_back({dialog->labelText(), dialog->comboBoxItems(), dialog->textValue()});
        return QObject::eventFilter(watched, event);
    }
};

} // namespace Orvalin
