#pragma once

#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovtestdatabase.h"
#include "ovtestdefinitions.h"
#include "ovteststore.h"

#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvalin {

// Query texts: one that parses, and ones that fail on their third and on their first line.
inline const std::string kGoodQueryText = "Field: Title=Name, From=T, Value=Name;\n";
inline const std::string kQueryErrorOnLine3 = "Field: Title=A, From=T, Value=a;\n"
                                              "Field: Title=B, From=T, Value=b;\n"
                                              "Field: Title=C, From=T;\n";
inline const std::string kQueryErrorOnLine1 = "Field: Title=C, From=T;\n";

// A named database file whose schema the tools edit: the specifications "Account" (inherited by
// "Saving") and "Loose", the queries "Monthly" and "Yearly", all resolved and applied, so the file
// holds "Default" and "TopLevel" too. Every severity returns; the error dialog records, and the
// windows keep their geometry in the settings store.
class SchemaFixture : public OvSettingsFixture
{
protected:
    void SetUp() override
    {
        OvSettingsFixture::SetUp();
        return_on_all();
        m_file = path("schema.ovf");
        m_db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, m_db.create(m_file, false, std::string(), false)) << m_echo.str();
        ASSERT_TRUE(add_spec("Account", "$<Name> = init(\"\");\n"));
        ASSERT_TRUE(add_spec("Saving", "inherits Account;\n"));
        ASSERT_TRUE(add_spec("Loose", "$<Note> = init(\"\");\n"));
        ASSERT_TRUE(add_query("Monthly", kGoodQueryText));
        ASSERT_TRUE(add_query("Yearly", kGoodQueryText));
        ASSERT_EQ(OvErrC_ok, m_db.resolve_specs(false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.apply_specs()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.commit("Schema")) << m_echo.str();
    }

    OvObjectSpec* add_spec(const std::string& name, const std::string& text)
    {
        return ov_test_add_spec(m_db, name, text);
    }
    OvQuery* add_query(const std::string& name, const std::string& text)
    {
        return ov_test_add_query(m_db, name, text);
    }

    // The undo steps of the file as its index holds them, oldest first.
    std::vector<std::string> labels() const
    {
        OvDBIndex index;
        index.set_file_name(m_file + OvDB_IndexSuffix);
        EXPECT_EQ(OvErrC_ok, index.read());
        std::vector<std::string> operations;
        for (int i = 0; i < index.get_transaction_count(); ++i)
            operations.push_back(index.get_transaction(i)->get_operation());
        return operations;
    }

    // The undo steps recorded since the count was taken.
    std::vector<std::string> labels_since(size_t count) const
    {
        const std::vector<std::string> all = labels();
        return std::vector<std::string>(all.begin() + std::min(count, all.size()), all.end());
    }

    // A widget of a form by its object name.
    template <class T> static T* field(QWidget* form, const char* name)
    {
        T* widget = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    TestDatabase m_db;
    std::string m_file;
};

} // namespace Orvalin
