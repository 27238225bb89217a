/*
 * Checks the text form of a database in memory, without a file: what writing puts into a stream
 * and what reading makes of one. The tests take text from m_db through stream_of or join it by
 * hand from the magic line, node_entry and database_entry. They pass it to read_into and then look
 * at ids, parent links, child lists and the next id of the database that was read. Tests of
 * refused input call return_on_all first, then check the returned code, the error in m_error and
 * the message gathered in m_echo.
 */
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// Gives one text per object in index order, so comparing two of these lists checks count, order
// and content at once.
std::vector<std::string> item_texts(const OvDatabase& db)
{
    std::vector<std::string> texts;
    for (int i = 0; i < db.get_item_count(); ++i)
        texts.push_back(ov_test_text(*db.item_at(i)));
    return texts;
}

// The block of a stored node as the stream holds it.
std::string node_entry(int id, const std::string& extra = std::string())
{
    // The extra lines go in just before the closing brace, so each must bring its own newline:
    // node_entry(4, "!V!Name#1 first\n") ends in "!C!T\n!V!Name#1 first\n}\n". Parent 0 is the
    // database itself.
    return "@O:\n{TestNode\n!I!" + std::to_string(id) + "\n!P!0\n!C!T\n" + extra + "}\n";
}

// The block carries id 0, the id of the database object; a database block with another id is
// refused. The number under UnID is the stored next id, not the id of this object.
std::string database_entry(int uniqueId, const std::string& comment)
{
    return "@O:\n{OvDatabase\n!UnID!" + std::to_string(uniqueId) + "\n!Comment!" + comment +
           "\n!I!0\n}\n";
}

class DatabaseStream : public DatabaseFixture
{
protected:
    // Reads a stream into a fresh database, as open reads a complete file.
    int read_into(TestDatabase& db, const std::string& text, bool journalMode = false)
    {
        std::istringstream in(text);
        // Objects that db already holds stay. The tests of the lone magic line and of a repeated
        // id need this, as they read into a database that is already filled.
        return db.read_objects(in, journalMode, true);
    }

    std::string stream_of(OvDatabase& db)
    {
        std::ostringstream out;
        out << db;
        return out.str();
    }
};

TEST_F(DatabaseStream, CompleteStreamReadsBackEqual)
{
    TestNode* parent = add_node();
    TestNode* child = add_node(parent, "Item");
    ASSERT_TRUE(parent && child);
    // The line break in the value checks that a text of several lines survives a format that is
    // itself made of lines.
    ASSERT_EQ(OvErrC_ok, parent->set_variable("Name", "Groceries\nand more", false));
    m_db.set_comment("Household");
    m_db.set_backup_count(3);

    const std::string text = stream_of(m_db);
    // Position 0 means that the stream starts with these lines, so the database block comes before
    // the blocks of the nodes.
    EXPECT_EQ(0u, text.find(std::string(OvDB_Magic) + "\n!Version!0\n@O:\n{OvDatabase\n"));
    TestDatabase copy;
    ASSERT_EQ(OvErrC_ok, read_into(copy, text)) << m_echo.str();

    EXPECT_EQ(item_texts(m_db), item_texts(copy));
    EXPECT_TRUE(copy == m_db);
    EXPECT_EQ("Household", copy.get_comment());
    EXPECT_EQ(3, copy.get_backup_count());
    EXPECT_EQ(m_db.get_next_id(), copy.get_next_id());
    // The containers are filled again from the stored parent links.
    EXPECT_EQ(1, copy.item_count());
    auto* copiedParent = dynamic_cast<TestNode*>(copy.get_object(parent->get_id()));
    ASSERT_NE(nullptr, copiedParent);
    ASSERT_EQ(1, copiedParent->child_count());
    EXPECT_EQ(child->get_id(), copiedParent->child_at(0)->get_id());
    // Compares pointers: the parent link has to lead to the node inside the copy, not merely to
    // one with an equal id.
    EXPECT_EQ(copiedParent, copiedParent->child_at(0)->get_parent());
}

// Children of several parents and containers, interleaved with each other, with a tombstone, a
// parentless object, a tag the parent lacks and a child stored before its parent: every list
// holds its live children in store order, in room taken once.
TEST_F(DatabaseStream, ReadingListsEveryChildUnderItsParentInStoreOrder)
{
    // The default tag N is the one whose children TestNode lists. A caller that passes its own
    // extra text replaces this line and must name the tag again, as the entry of object 6 does.
    const auto child = [](int id, int parent, const std::string& extra = "!C!N\n") {
        return "@O:\n{TestNode\n!I!" + std::to_string(id) + "\n!P!" + std::to_string(parent) +
               "\n" + extra + "}\n";
    };
    // Ids 1, 2, 7 and 13 lie under the database. Object 12 comes before its parent 13, 6 is a
    // tombstone, 9 has no parent line and 10 has the tag X, for which its parent has no list.
    const std::string text = std::string(OvDB_Magic) + "\n!Version!0\n" + database_entry(20, "") +
                             node_entry(1) + node_entry(2) + child(3, 1) + child(4, 2) +
                             child(12, 13) + child(5, 1) + child(6, 1, "!C!N\n!S!D\n") +
                             node_entry(7) + child(8, 2) + "@O:\n{TestNode\n!I!9\n}\n" +
                             child(10, 1, "!C!X\n") + child(11, 1) + node_entry(13);
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, read_into(db, text)) << m_echo.str();

    // A missing id or an object of another class gives an empty list, so the comparison fails
    // instead of a null pointer being followed.
    const auto children = [&db](int id) {
        std::vector<int> ids;
        const auto* node = dynamic_cast<TestNode*>(db.get_object(id));
        for (int i = 0; node && i < node->child_count(); ++i)
            ids.push_back(node->child_at(i)->get_id());
        return ids;
    };
    // Five entries name parent 1: 3, 5, 6, 10 and 11. The tombstone 6 and the object 10 with the
    // unknown tag drop out, which leaves 3, 5 and 11.
    EXPECT_EQ((std::vector<int>{3, 5, 11}), children(1));
    EXPECT_EQ((std::vector<int>{4, 8}), children(2));
    EXPECT_EQ((std::vector<int>{12}), children(13));
    EXPECT_EQ(4, db.item_count());
    // An unknown tag keeps object 10 out of the lists but not from its parent: the link is still
    // set.
    EXPECT_EQ(db.get_object(1), db.get_object(10)->get_parent());
    EXPECT_EQ(nullptr, db.get_object(9)->get_parent());
    EXPECT_EQ(nullptr, db.get_object(6)->get_parent());
    const auto* first = dynamic_cast<TestNode*>(db.get_object(1));
    ASSERT_NE(nullptr, first);
    // The room matches the three listed children exactly. Room that grew with each child added
    // could end up larger.
    EXPECT_EQ(3, first->child_room());

    // Linked again, every list is the same.
    ASSERT_EQ(OvErrC_ok, db.link_parents());
    // If linking added to the lists without emptying them first, the ids would now appear twice.
    EXPECT_EQ((std::vector<int>{3, 5, 11}), children(1));
    EXPECT_EQ((std::vector<int>{4, 8}), children(2));
    EXPECT_EQ((std::vector<int>{12}), children(13));
    EXPECT_EQ(4, db.item_count());
}

TEST_F(DatabaseStream, CompleteStreamOmitsTombstonesThatABatchCarries)
{
    TestNode* kept = add_node();
    TestNode* gone = add_node();
    ASSERT_TRUE(kept && gone);
    const int goneId = gone->get_id();
    // Taken after both nodes were added and before the deletion, so the batch below holds the
    // deletion but not the node that was kept.
    const OvUpdateStamp before = OvUpdateCounter::get_main_counter(true);
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, std::string()));

    const std::string complete = stream_of(m_db);
    // The newline ends the number in the search text; without it, id 2 would also be found in
    // "!I!20".
    EXPECT_EQ(std::string::npos, complete.find("!I!" + std::to_string(goneId) + "\n"));
    EXPECT_NE(std::string::npos, complete.find("!I!" + std::to_string(kept->get_id()) + "\n"));

    std::ostringstream batch;
    ASSERT_EQ(OvErrC_ok, m_db.write_objects(batch, before, false, std::string()));
    // The tombstone is written under the base class OvDBObject, though the deleted object was a
    // TestNode, and the state line follows the id directly.
    const std::string tombstone = "@O:\n{OvDBObject\n!I!" + std::to_string(goneId) + "\n!S!D\n";
    EXPECT_NE(std::string::npos, batch.str().find(tombstone)) << batch.str();
    // A batch continues an existing stream, so it must not bring a magic line of its own.
    EXPECT_EQ(std::string::npos, batch.str().find(OvDB_Magic));
    EXPECT_EQ(std::string::npos, batch.str().find("!I!" + std::to_string(kept->get_id()) + "\n"));
}

struct FirstLineCase {
    const char* text;
    bool accepted;
};
// Blanks after the magic text and a missing line end are accepted; a blank before it, another
// number and an empty line or stream are not. The text is spelled out here, so the cases do not
// follow a change of OvDB_Magic.
const FirstLineCase kFirstLines[] = {
    {"OvDatabase:7685\n", true},
    {"OvDatabase:7685\r \t\n", true},
    {"OvDatabase:7685", true},
    {" OvDatabase:7685\n", false},
    {"OvDatabase:7686\n", false},
    {"", false},
    {"\n", false},
};

TEST_F(DatabaseStream, FirstLineMustBeTheMagicLine)
{
    return_on_all();
    for (const FirstLineCase& c : kFirstLines) {
        SCOPED_TRACE(c.text);
        // The echo gathers messages over the whole loop. Without emptying it, a message from an
        // earlier case could satisfy the search below.
        m_echo.str("");
        TestDatabase db;
        const int rc = read_into(db, c.text);
        EXPECT_EQ(c.accepted, !ov_err_is_error(rc));
        if (!c.accepted) {
            EXPECT_EQ(OvErrC_NotADatabase, m_error->get_code());
            EXPECT_NE(std::string::npos,
                      m_echo.str().find("The file you are opening is not a database file."));
        }
    }
}

TEST_F(DatabaseStream, MagicLineAloneKeepsObjectsAndIds)
{
    ASSERT_NE(nullptr, add_node());
    const std::vector<std::string> before = item_texts(m_db);
    const int nextId = m_db.get_next_id();
    ASSERT_EQ(OvErrC_ok, read_into(m_db, std::string(OvDB_Magic) + "\n"));
    EXPECT_EQ(before, item_texts(m_db));
    EXPECT_EQ(nextId, m_db.get_next_id());
}

TEST_F(DatabaseStream, VersionOtherThanZeroIsRefused)
{
    return_on_all();
    TestDatabase db;
    // The version line stands between the two nodes, so the test can tell what was read before the
    // refusal from what follows it.
    const std::string text =
        std::string(OvDB_Magic) + "\n" + node_entry(1) + "!Version!1\n" + node_entry(2);
    EXPECT_TRUE(ov_err_is_error(read_into(db, text)));
    EXPECT_EQ(OvErrC_InvalidDatabaseVersion, m_error->get_code());
    EXPECT_NE(std::string::npos,
              m_echo.str().find("Does not handle database version 1 (max version handled is 0)"));
    // What came before the version stays applied, nothing after it is read.
    EXPECT_NE(nullptr, db.get_object(1));
    EXPECT_EQ(nullptr, db.get_object(2));
}

TEST_F(DatabaseStream, NextIdPassesTheHighestIdMet)
{
    struct Case {
        int storedUniqueId;
        int expectedNextId;
    };
    // The highest id in the stream is 7, so the next id must be at least 8: a stored 2 is raised
    // to 8, while a stored 20 is already past it and stays.
    const Case cases[] = {{2, 8}, {20, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedUniqueId);
        TestDatabase db;
        const std::string text = std::string(OvDB_Magic) + "\n!Version!0\n" +
                                 database_entry(c.storedUniqueId, "") + node_entry(3) +
                                 node_entry(7);
        ASSERT_EQ(OvErrC_ok, read_into(db, text)) << m_echo.str();
        EXPECT_EQ(c.expectedNextId, db.get_next_id());
        EXPECT_EQ(2, db.item_count());
    }
}

TEST_F(DatabaseStream, LaterEntryOfAnIdUpdatesTheObjectInPlace)
{
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok,
              read_into(db, std::string(OvDB_Magic) + "\n" + node_entry(4, "!V!Name#1 first\n")));
    OvDBObject* node = db.get_object(4);
    ASSERT_NE(nullptr, node);
    ASSERT_EQ(OvErrC_ok,
              read_into(db, std::string(OvDB_Magic) + "\n" + node_entry(4, "!V!Name#1 second\n")));
    // The same pointer means that the second read changed the existing object, so pointers held
    // elsewhere stay valid.
    EXPECT_EQ(node, db.get_object(4));
    // The node and the database itself, which has a place in the index too; a second object for id
    // 4 would make it 3.
    EXPECT_EQ(2, db.get_item_count());
    ASSERT_NE(nullptr, node->find_variable("Name", false));
    EXPECT_EQ("second", node->find_variable("Name", false)->get_value());
}

TEST_F(DatabaseStream, DatabaseAttributesComeFromTheLastEntryAfterAllObjects)
{
    TestDatabase db;
    const std::string text = std::string(OvDB_Magic) + "\n" + database_entry(1, "first") +
                             node_entry(5) + database_entry(2, "second");
    ASSERT_EQ(OvErrC_ok, read_into(db, text)) << m_echo.str();
    EXPECT_EQ("second", db.get_comment());
    // The last entry stores 2, yet node 5 was met, so the next id is 6: taking over the attributes
    // late must not lower it.
    EXPECT_EQ(6, db.get_next_id());
}

struct InvalidEntryCase {
    const char* name;
    std::string entry;
    int code;
    const char* text;
};

TEST_F(DatabaseStream, EntriesThatCannotBeStoredObjectsAreRefused)
{
    return_on_all();
    // Each case fails at a different check: the class is known but is no OvDBObject, the id is 0
    // though the block is no database, the id is absent and reported as -1, or the database has an
    // id other than 0. INT_MAX is refused as well, since the next id after it would not fit an
    // int.
    const InvalidEntryCase cases[] = {
        {"not a stored object", "@O:\n{OvDBTransaction\n!id!3\n}\n", OvErrC_DynamicCast,
         "Could not cast to a OvDBObject."},
        {"stored object with id 0", node_entry(0), OvErrC_FileInvalid, "invalid id 0"},
        {"stored object without id", "@O:\n{TestNode\n}\n", OvErrC_FileInvalid, "invalid id -1"},
        {"database block with another id", "@O:\n{OvDatabase\n!I!5\n}\n", OvErrC_FileInvalid,
         "invalid id 5"},
        {"id beyond every int", node_entry(INT_MAX), OvErrC_FileLineInvalid, "out of range"},
    };
    for (const InvalidEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_echo.str("");
        TestDatabase db;
        // The entry stands between two good nodes: node 1 must be kept and node 2 never reached,
        // which shows that reading stops at the refused entry.
        const std::string text =
            std::string(OvDB_Magic) + "\n" + node_entry(1) + c.entry + node_entry(2);
        EXPECT_TRUE(ov_err_is_error(read_into(db, text)));
        EXPECT_EQ(c.code, m_error->get_code());
        EXPECT_NE(std::string::npos, m_echo.str().find(c.text)) << m_echo.str();
        EXPECT_NE(nullptr, db.get_object(1));
        EXPECT_EQ(nullptr, db.get_object(2));
    }
}

// Only "O:" entries are stored objects: a block under another tag is passed over unread, even
// one that no class of the program could read.
TEST_F(DatabaseStream, ObjectEntriesUnderOtherTagsAreNotRead)
{
    TestDatabase db;
    // Block 8 would fail if it were read, as its class does not exist. Block 9 could be read, so
    // its absence shows that the tag decides and not the class.
    const std::string text = std::string(OvDB_Magic) + "\n" + node_entry(1) +
                             "@X:\n{NoSuchClass\n!I!8\n}\n" +
                             "@X:\n{TestNode\n!I!9\n!P!0\n!C!T\n}\n" + node_entry(2);
    ASSERT_EQ(OvErrC_ok, read_into(db, text)) << m_echo.str();
    EXPECT_NE(nullptr, db.get_object(1));
    EXPECT_NE(nullptr, db.get_object(2));
    EXPECT_EQ(nullptr, db.get_object(9));
    EXPECT_EQ(2, db.item_count());
}

TEST_F(DatabaseStream, CompleteStreamCutInsideABlockIsAnError)
{
    return_on_all();
    const std::string text = stream_of(m_db);
    TestDatabase db;
    // Cutting three characters takes away the closing brace with the line ends around it, so the
    // last block stays open when the stream ends.
    EXPECT_TRUE(ov_err_is_error(read_into(db, text.substr(0, text.size() - 3))));
}

TEST_F(DatabaseStream, ReadOnlyDatabaseWritesNothing)
{
    return_on_all();
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db, true));
    std::ostringstream out;
    EXPECT_TRUE(ov_err_is_error(db.write_objects(out, 0, true, std::string())));
    EXPECT_EQ(OvErrC_DatabaseReadOnly, m_error->get_code());
    EXPECT_NE(std::string::npos, m_echo.str().find("This database was opened read-only."));
    // The refusal has to come before the first output, or a caller would be left with part of a
    // stream.
    EXPECT_TRUE(out.str().empty());
}

} // namespace

} // namespace Orvalin
