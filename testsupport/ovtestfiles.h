#pragma once

#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestfilebytes.h"
#include "ovvariable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace Orvalin {

// A top-level node (a plain one unless given) named by its variable "Name"; committed under
// the label when one is given.
inline TestNode* ov_test_add_named(OvDatabase& db, const std::string& name,
                                   const std::string& label, TestNode* node = new TestNode)
{
    if (ov_err_is_error(db.add_object(node, &db, TestDatabase::kItemTag, std::string(),
                                      OvDBObject::kNoId, std::string())) ||
        ov_err_is_error(node->set_variable("Name", name, false)))
        return nullptr;
    if (!label.empty() && ov_err_is_error(db.commit(label)))
        return nullptr;
    return node;
}

// A node in the parent's child container; committed under the label when one is given.
inline TestNode* ov_test_add_child(OvDatabase& db, OvDBObject* parent, const std::string& label)
{
    auto* child = new TestNode;
    if (ov_err_is_error(db.add_object(child, parent, TestNode::kChildTag, std::string(),
                                      OvDBObject::kNoId, label)))
        return nullptr;
    return child;
}

inline std::string ov_test_name_of(const OvDBObject& object)
{
    const OvVariable* variable = object.find_variable("Name", false);
    return variable ? variable->get_value() : std::string();
}

// The names of the live nodes, sorted: what a user sees of the file.
inline std::vector<std::string> ov_test_node_names(const OvDatabase& db)
{
    std::vector<std::string> names;
    for (int i = 1; i < db.get_item_count(); ++i)
        if (const auto* node = dynamic_cast<const TestNode*>(db.item_at(i)))
            if (node->get_state() != OvDBObject::kStateDeleted)
                names.push_back(ov_test_name_of(*node));
    std::sort(names.begin(), names.end());
    return names;
}

inline OvDBObject* ov_test_find_named(const OvDatabase& db, const std::string& name)
{
    for (int i = 1; i < db.get_item_count(); ++i)
        if (auto* node = dynamic_cast<TestNode*>(db.item_at(i)))
            if (node->get_state() != OvDBObject::kStateDeleted && ov_test_name_of(*node) == name)
                return node;
    return nullptr;
}

// The text of every live stored object, in item order.
inline std::vector<std::string> ov_test_live_texts(const OvDatabase& db)
{
    std::vector<std::string> texts;
    for (int i = 1; i < db.get_item_count(); ++i)
        if (db.item_at(i)->get_state() != OvDBObject::kStateDeleted)
            texts.push_back(ov_test_text(*db.item_at(i)));
    return texts;
}

// The template of a temporary directory for tests that write many files only to read them back
// or to kill the writer: in memory where the system has a memory file system, since a killed
// process leaves what it wrote there too, and a sync costs nothing; the usual place otherwise.
inline QString ov_test_memory_dir_template()
{
    const QString memory = QStringLiteral("/dev/shm");
    const QFileInfo info(memory);
    const QString dir = info.isDir() && info.isWritable() ? memory : QDir::tempPath();
    return dir + QStringLiteral("/ovtest-XXXXXX");
}

// Database files in a temporary directory, with every severity returning.
class DatabaseFilesFixture : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        return_on_all();
        ASSERT_TRUE(m_dir.isValid());
        m_file = path("a.ovf");
    }

    std::string path(const std::string& name) const
    {
        return QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // Every file of the directory with its bytes, but for the lock of a file open for writing:
    // it holds no data of the file, only the opening process's id.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        const QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            if (!name.endsWith(OvDB_LockSuffix))
                files[name.toStdString()] = ov_test_read_file(dir.filePath(name).toStdString());
        return files;
    }

    // A file as a finished session leaves it: the specification "Default" and one node per
    // name, saved and closed.
    void make_file(const std::string& file, const std::vector<std::string>& names)
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        for (const std::string& name : names)
            ASSERT_NE(nullptr, ov_test_add_named(db, name, "Add " + name)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }

    // Opens the file for writing, its journal kept and replayed unless told otherwise.
    int open(OvDatabase& db, const std::string& file, bool loadJournal = true) const
    {
        return db.open_file(file, false, std::string(), true, loadJournal, false, std::string(),
                            m_seriousOnly);
    }

    // The file and its side files as they stand now, under another name: what a crash of the
    // session leaves.
    static void copy_session(const std::string& from, const std::string& to)
    {
        for (const char* suffix : {"", OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix}) {
            ::unlink((to + suffix).c_str());
            if (ov_file_exists(from + suffix))
                ov_test_write_file(to + suffix, ov_test_read_file(from + suffix));
        }
    }

    // The file saved holding the first name, then opened and the second added under the label:
    // the journal and the index that session leaves, read back before it ends.
    void add_to_saved(const std::string& saved, const std::string& added, const std::string& label,
                      std::string& journal, std::string& index)
    {
        make_file(m_file, {saved});
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, m_file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, added, label)) << details();
        journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
        index = ov_test_read_file(m_file + OvDB_IndexSuffix);
    }

    std::string details() const { return m_error->get_details(OvErrAspect_Details); }

    QTemporaryDir m_dir;
    std::string m_file;
    // Whether open reports only the serious findings of the checks after the read.
    bool m_seriousOnly = false;
};

} // namespace Orvalin
