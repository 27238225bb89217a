/*
 * Checks that a pool owns the objects its class creates, deletes a given one on request and
 * deletes the rest when the process exits. A probe writes a line to a record file as it is
 * deleted, so the tests count deletions by reading that file. The exit case needs a process of its
 * own: the test starts itself afresh with an environment variable set, then judges the child by
 * its exit code and the record.
 */
#include "ovdbfactory.h"
#include "ovtestafresh.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>

namespace Orvalin {

namespace {

// A pooled class that leaves a line in a file when it is deleted, since what the pool deletes at
// exit can be seen only from outside the process.
class PoolProbe : public OvDBFactory<PoolProbe>
{
public:
    ~PoolProbe() override
    {
        // Append mode keeps the lines of probes deleted earlier, so two deletions leave two lines.
        if (!s_record.empty())
            std::ofstream(s_record, std::ios::app) << "deleted\n";
    }
    static std::string s_record;
};

std::string PoolProbe::s_record;

} // namespace

TEST(DBFactory, CreateGivesDatabasesThePoolOwnsAndDeletesAtExit)
{
    static const char kChild[] = "OV_TEST_POOL_RECORD";
    // With the variable set the test is the child and leaves through std::exit, so the checks
    // below run in the parent alone.
    if (const char* record = std::getenv(kChild)) {
        PoolProbe::s_record = record;
        const bool emptyBefore = PoolProbe::get_pool().length() == 0;
        PoolProbe* first = PoolProbe::create();
        PoolProbe* second = PoolProbe::create();
        const OvPtrArray<PoolProbe>& pool = PoolProbe::get_pool();
        const bool pooled = emptyBefore && pool.is_managed() && pool.length() == 2 &&
                            pool[0] == first && pool[1] == second && first != second;
        // std::exit destroys static objects, which the deletion at exit needs; 3 tells a failed
        // pool check from success.
        std::exit(pooled ? 0 : 3);
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string record = dir.filePath("record").toStdString();
    EXPECT_EQ(0, ov_test_run_afresh(kChild, record));
    EXPECT_EQ("deleted\ndeleted\n", ov_test_read_file(record));
}

TEST(DBFactory, DestroyDeletesOnlyThatDatabaseOfThePool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PoolProbe::s_record = dir.filePath("record").toStdString();
    // The pool is shared by the whole process, so lengths are compared with this count and not
    // with 0.
    const int before = PoolProbe::get_pool().length();
    PoolProbe* kept = PoolProbe::create();
    PoolProbe* dropped = PoolProbe::create();
    PoolProbe outside;
    PoolProbe::destroy(dropped);
    // An object outside the pool and a null pointer are passed over: the length drops by one and
    // the record gets one line.
    PoolProbe::destroy(&outside);
    PoolProbe::destroy(nullptr);
    const OvPtrArray<PoolProbe>& pool = PoolProbe::get_pool();
    ASSERT_EQ(before + 1, pool.length());
    EXPECT_EQ(kept, pool[before]);
    EXPECT_EQ("deleted\n", ov_test_read_file(PoolProbe::s_record));
    PoolProbe::destroy(kept);
    EXPECT_EQ(before, PoolProbe::get_pool().length());
    // Without a name the destructor of outside, which runs after this line, writes nothing.
    PoolProbe::s_record.clear();
}

} // namespace Orvalin
