/*
 * Writes specification files into a temporary folder and runs them through a test database,
 * checking the block format from both sides: the exact text an export writes, the place each block
 * remembers, where a malformed file stops and which texts an export refuses. Further tests follow
 * an import into the journal, watch that reading sets off no trigger script, and compare checking,
 * importing and plain reading. Tests share an m_db opened in SetUp; table-driven ones open a
 * database per case, so that one case cannot affect the next. Failure texts are read through
 * message().
 */
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovtestdatabase.h"
#include "ovtestdefinitions.h"
#include "ovtestfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

// A specification file carries the stored queries beside the specifications, so its tests live
// with the query engine.

namespace {

constexpr int kSeverityMessage = 1;

// The separator an export puts ahead of every block. It starts with #, so outside a block it reads
// back as a comment.
const std::string kRule(72, '#');

// Holds a comment and a leading tab on purpose: a comment is skipped outside a block but has to
// survive inside one.
const char* const kAccountText = "# Accounts\n"
                                 "\t$<Name> = promptField();\n"
                                 "$[Entry] = ${Entry}[];\n";
const char* const kQueryText = "# Every account\n"
                               "Field: Title=Account, Value=Name, From=A;\n";

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
int count_of(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Open databases as a loaded file's, and a folder for the files.
class SpecFile : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        open(m_db);
    }

    // Static and given its database, so it also serves the ones tests make themselves. A failing
    // ASSERT leaves only this function; the calling test goes on with the failure recorded.
    static void open(TestDatabase& db)
    {
        db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    }

    std::string path(const std::string& name) const
    {
        return m_dir.path().toStdString() + "/" + name;
    }

    OvObjectSpec* add_spec(const std::string& name, const std::string& text)
    {
        return ov_test_add_spec(m_db, name, text);
    }
    OvQuery* add_query(const std::string& name, const std::string& text)
    {
        return ov_test_add_query(m_db, name, text);
    }

    std::string message() const { return m_error->get_details(OvErrAspect_Message); }

    // Declared before the database and so destroyed after it: the folder is still there while the
    // database goes.
    QTemporaryDir m_dir;
    TestDatabase m_db;
};

// Exports one database and reads the file into a second, so nothing found there can be left over
// from the first.
TEST_F(SpecFile, ExportThenImportGivesBackEveryTextAndItsPlace)
{
    // The texts differ in their ends: this one has no final newline, Account's has one, and
    // Empty's is empty.
    ASSERT_NE(nullptr, add_spec("Entry", "$<Amount> = init(\"0\");"));
    ASSERT_NE(nullptr, add_spec("Account", kAccountText));
    ASSERT_NE(nullptr, add_spec("Empty", ""));
    ASSERT_NE(nullptr, add_query("Accounts", kQueryText));
    ASSERT_NE(nullptr, add_query("Blank", ""));
    const std::string file = path("schema.ovo");
    ASSERT_EQ(OvErrC_ok, m_db.export_specs(file));

    const OvObjectSpec* defaultSpec = m_db.find_object_spec(OvDB_DefaultSpec);
    const OvObjectSpec* topLevel = m_db.find_object_spec(OvDB_TopLevelSpec);
    // Blocks are written specifications first, then queries. A text without a final newline gets
    // one, which turns an empty text into a blank line; a text that already ends in one gets no
    // second.
    const std::string expected =
        kRule + "\n{Default\n" + defaultSpec->get_text() + "}\n" + kRule + "\n{TopLevel\n" +
        topLevel->get_text() + "}\n" + kRule + "\n{Entry\n$<Amount> = init(\"0\");\n}\n" + kRule +
        "\n{Account\n" + kAccountText + "}\n" + kRule + "\n{Empty\n\n}\n" + kRule +
        "\n<Accounts\n" + kQueryText + ">\n" + kRule + "\n<Blank\n\n>\n";
    EXPECT_EQ(expected, ov_test_read_file(file));

    TestDatabase other;
    open(other);
    ASSERT_EQ(OvErrC_ok, other.read_spec_file(file));
    const OvObjectSpec* account = other.find_object_spec("Account");
    ASSERT_NE(nullptr, account);
    EXPECT_EQ(kAccountText, account->get_text());
    EXPECT_EQ(file, account->get_file_name());
    // The place of a block is its opening line, counted from 1 with the separators included.
    EXPECT_EQ(16, account->get_file_line());
    EXPECT_EQ("$<Amount> = init(\"0\");\n", other.find_object_spec("Entry")->get_text());
    // Not the empty text that went in: the blank line written for it is read back as text.
    EXPECT_EQ("\n", other.find_object_spec("Empty")->get_text());
    ASSERT_NE(nullptr, other.find_query("Accounts"));
    EXPECT_EQ(kQueryText, other.find_query("Accounts")->get_text());
    // Account opens on 16, its three lines of text reach 19 and its close is on 20. A separator on
    // 21, Empty on 22 to 24 and a separator on 25 put this query on 26.
    EXPECT_EQ(26, other.find_query("Accounts")->get_file_line());
    EXPECT_EQ("\n", other.find_query("Blank")->get_text());
    // Default, TopLevel, Entry, Account and Empty. The second database had the first two already,
    // so the file's blocks of those names did not add doubles.
    EXPECT_EQ(5, other.get_object_spec_count());
    EXPECT_EQ(2, other.get_query_count());

    // Read, nothing is resolved yet; loading resolves and parses all of it.
    EXPECT_EQ(0, account->get_child_count());
    ASSERT_EQ(OvErrC_ok, other.post_load(false)) << message();
    ASSERT_EQ(1, account->get_child_count());
    // Compared with the Entry of the second database, as ids are looked up there and not carried
    // by the file.
    EXPECT_EQ(other.find_object_spec("Entry")->get_id(), account->get_child(0)->get_spec_id());
    EXPECT_EQ(1, other.find_query("Accounts")->get_field_count());
}

struct BadFile {
    const char* name;
    std::string text;
    int code;
    const char* message; // after "(<file>:"
};

TEST_F(SpecFile, MalformedFilesStopAtTheFirstBadLineWithItsNumber)
{
    // Comments and blank lines count towards the number reported, so the name of blanks fails on
    // 2. A block left open is reported on the last line read: 3 for "{A", "x;" and a blank line,
    // and 2 for the query whose last line has no newline. A stray line is quoted trimmed, with its
    // inner tab shown as a blank.
    const BadFile cases[] = {
        {"spec without a name", "{\n}\n", OvErrC_StringNull, "1): error: Empty spec name."},
        {"spec name of blanks", "# c\n{  \t \n", OvErrC_StringNull, "2): error: Empty spec name."},
        {"query without a name", "\n<\n", OvErrC_StringNull, "2): error: Empty query name."},
        {"close outside a block", "  }\n", OvErrC_StringNull,
         "1): error: Unknown line \"}\" outside spec definition."},
        {"text outside a block", "\tstray\ttext  \n", OvErrC_StringNull,
         "1): error: Unknown line \"stray text\" outside spec definition."},
        {"query close in a spec", "{A\n  > x\n", OvErrC_StringNull, "2): error: Extra \">\" tag."},
        {"spec close in a query", "<Q\n}\n", OvErrC_StringNull, "2): error: Extra \"}\" tag."},
        {"unterminated spec", "{A\nx;\n\n", OvErrC_StringNull,
         "3): error: Unterminated spec \"A\""},
        {"unterminated query", "<Q\nField: Title=T;", OvErrC_StringNull,
         "2): error: Unterminated query \"Q\""},
    };
    const std::string file = path("bad.ovo");
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        open(db);
        ov_test_write_file(file, c.text);
        const int rc = db.read_spec_file(file);
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(c.code, OvErrDetails::value_code(rc));
        EXPECT_EQ("(" + file + ":" + c.message, message());
        // Only Default and TopLevel: a block that was opened but never properly closed is not
        // added.
        EXPECT_EQ(2, db.get_object_spec_count());
        EXPECT_EQ(0, db.get_query_count());
    }

    // Failing to open a file answers the same code as an export that cannot create one; the
    // message tells the two apart.
    const std::string missing = path("missing.ovo");
    const int rc = m_db.read_spec_file(missing);
    EXPECT_EQ(OvErrC_FileCreate, OvErrDetails::value_code(rc));
    EXPECT_EQ("Could not open the file " + missing, message());
}

TEST_F(SpecFile, BlocksKeepTheirLinesAndWhatCameBeforeAFailureStays)
{
    const std::string file = path("edge.ovo");
    ov_test_write_file(file, "# comments and blanks\n\n"
                             "{  Name  \n\tkeep\n#c\n{x\n<y\n}trailing text\n"
                             "{Early\n$<A> = init();\n  } closes the block\nafter\n");
    EXPECT_TRUE(ov_err_is_error(m_db.read_spec_file(file)));
    EXPECT_EQ("(" + file + ":12): error: Unknown line \"after\" outside spec definition.",
              message());
    ASSERT_NE(nullptr, m_db.find_object_spec("Name"));
    EXPECT_EQ("\tkeep\n#c\n{x\n<y\n", m_db.find_object_spec("Name")->get_text());
    EXPECT_EQ(3, m_db.find_object_spec("Name")->get_file_line());
    ASSERT_NE(nullptr, m_db.find_object_spec("Early"));
    EXPECT_EQ("$<A> = init();\n", m_db.find_object_spec("Early")->get_text());

    // An empty file changes nothing.
    ov_test_write_file(file, "");
    EXPECT_EQ(OvErrC_ok, m_db.read_spec_file(file));
    // Default, TopLevel, Name and Early, as before the empty file was read.
    EXPECT_EQ(4, m_db.get_object_spec_count());
}

TEST_F(SpecFile, WindowsLineEndsReadTheSameAsLineFeeds)
{
    const std::string file = path("windows.ovo");
    // The std::string lets + join the parts, which two literals cannot do.
    ov_test_write_file(file, "{Account\r\n$<Name> = promptField();\r\n}\r\n<Q\r\n" +
                                 std::string("Field: Title=Account, Value=Name, From=A;\r\n>\r\n"));
    ASSERT_EQ(OvErrC_ok, m_db.read_spec_file(file));
    OvObjectSpec* account = m_db.find_object_spec("Account");
    ASSERT_NE(nullptr, account);
    // The carriage return is gone from the text, and from the name too, or the lookup above would
    // have found nothing.
    EXPECT_EQ("$<Name> = promptField();\n", account->get_text());
    EXPECT_EQ(OvErrC_ok, m_db.resolve_spec(account));
    EXPECT_NE(nullptr, account->find_var_spec("Name"));
    EXPECT_EQ(OvErrC_ok, m_db.post_load(false));
}

TEST_F(SpecFile, ImportIsOneUndoStepThatReplacesTextsAndAddsNewOnesWhole)
{
    OvObjectSpec* account = add_spec("Account", "$<Old> = init();\n");
    OvObjectSpec* kept = add_spec("Kept", "$<K> = init();\n");
    OvQuery* query = add_query("Accounts", "# old\n");
    ASSERT_NE(nullptr, account);
    ASSERT_NE(nullptr, kept);
    ASSERT_NE(nullptr, query);
    // Given a file, a commit writes its journal.
    const std::string target = path("book.ovf");
    m_db.set_file_names(target);
    const std::string journal = target + OvDB_PartialSuffix;
    ASSERT_EQ(OvErrC_ok, m_db.commit("Start")); // the first batch holds everything, unnamed
    // Taken after the commit, so the set-up lies before the stamp and what shows as updated later
    // comes from the import.
    const OvUpdateStamp before = OvUpdateCounter::get_main_counter(true);

    const std::string file = path("import.ovo");
    // Account and Accounts exist and get new texts, Fresh is new, and Kept is not named, to show
    // that an import leaves alone what its file does not mention.
    ov_test_write_file(file, "{Account\n$<New> = init();\n}\n<Accounts\n" +
                                 std::string(kQueryText) +
                                 ">\n{Fresh\n$<Brand> = init(\"new\");\n}\n");
    ASSERT_EQ(OvErrC_ok, m_db.read_spec_file(file));
    // Read through the pointers taken before the import: the text changes inside the existing
    // object, which is not replaced by a new one.
    EXPECT_EQ("$<New> = init();\n", account->get_text());
    EXPECT_EQ(file, account->get_file_name());
    EXPECT_EQ(1, account->get_file_line());
    EXPECT_EQ(kQueryText, query->get_text());
    EXPECT_EQ("$<K> = init();\n", kept->get_text());
    EXPECT_TRUE(account->is_updated_since(before));
    EXPECT_FALSE(kept->is_updated_since(before));
    EXPECT_TRUE(m_db.changed_since(before));

    // The test calls no commit after the import, so what the journal holds of it was committed by
    // read_spec_file itself.
    const std::string written = ov_test_read_file(journal);
    EXPECT_EQ(1, count_of(written, "Import spec file"));
    // Adding Fresh shows no step of its own; it belongs to the import's single step with the two
    // replacements.
    EXPECT_EQ(0, count_of(written, "Add objectspec"));
    EXPECT_NE(std::string::npos, written.find("$<New> = init();"));
    // The new specification reached the journal with its text.
    EXPECT_NE(std::string::npos, written.find("Brand"));

    // The same texts again replace nothing.
    ASSERT_EQ(OvErrC_ok, m_db.read_spec_file(file));
    EXPECT_EQ(1, count_of(ov_test_read_file(journal), "Import spec file"));
}

TEST_F(SpecFile, ReadingAFileRunsNoTriggerScript)
{
    std::vector<std::string> runs;
    // The hook is static and refers to the local list, so it has to be taken off before the list
    // goes out of scope.
    OvDBScript::set_run_hook(
        [&runs](const OvDBScript& script, OvDBObject*) { runs.push_back(script.get_name()); });
    // Every new object finds the database object's trigger.
    ASSERT_EQ(OvErrC_ok, m_db.add_script(new OvDBScript("on_create", "1;")));
    ASSERT_NE(nullptr, add_spec("Direct", ""));
    // Proves that the trigger does run for a specification added directly; without this, the
    // unchanged count after the file would show nothing.
    EXPECT_EQ(1u, runs.size());

    const std::string file = path("quiet.ovo");
    ov_test_write_file(file, "{Quiet\n}\n<Silent\n>\n");
    EXPECT_EQ(OvErrC_ok, m_db.read_spec_file(file));
    EXPECT_NE(nullptr, m_db.find_object_spec("Quiet"));
    EXPECT_NE(nullptr, m_db.find_query("Silent"));
    EXPECT_EQ(1u, runs.size());
    ASSERT_NE(nullptr, add_spec("AfterwardsAgain", ""));
    // Scripts are held back only while the file is read: the next direct addition runs the trigger
    // again.
    EXPECT_EQ(2u, runs.size());
    OvDBScript::set_run_hook(nullptr);
}

struct RefusedCase {
    const char* name;
    // Chooses whether the text is stored as a query or as a specification.
    bool query;
    const char* blockName;
    const char* text;
    const char* message;
};

TEST_F(SpecFile, ExportRefusesWhatTheBlockFormCannotCarryAndLeavesTheFileAlone)
{
    // A line whose first character after blanks is } or > is refused in both kinds of block,
    // because reading ends the block or fails there. In Script that is the third line, quoted
    // without its indent. Padded is refused for its name: blanks around a name are dropped on
    // reading, so it would come back as another name.
    const RefusedCase cases[] = {
        {"closing brace in a spec", false, "Script", "@Script go >\"if (a) {\nb();\n  }\"<;",
         "Cannot export the spec \"Script\": its line 3 \"}\"<;\" would end its block."},
        {"query close in a spec", false, "Arrow", "# ok\n\t> arrow\n",
         "Cannot export the spec \"Arrow\": its line 2 \"> arrow\" would end its block."},
        {"spec close in a query", true, "Q", "Field: Title=A;\n} odd\n",
         "Cannot export the query \"Q\": its line 2 \"} odd\" would end its block."},
        {"query close in a query", true, "Q2", ">\n",
         "Cannot export the query \"Q2\": its line 1 \">\" would end its block."},
        {"name with blanks around it", true, " Padded", "",
         "Cannot export the query \" Padded\": its name cannot stand on the line that opens "
         "its block."},
    };
    const std::string file = path("out.ovo");
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        open(db);
        if (c.query) {
            ASSERT_NE(nullptr, ov_test_add_query(db, c.blockName, c.text));
        } else {
            ASSERT_NE(nullptr, ov_test_add_spec(db, c.blockName, c.text));
        }
        // Earlier content makes the order visible: an export that opened the file before checking
        // its texts would have wiped it.
        ov_test_write_file(file, "previous export\n");
        const int rc = db.export_specs(file);
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(c.message, message());
        EXPECT_EQ("previous export\n", ov_test_read_file(file));
    }

    // The folders do not exist, and an export does not make them.
    const std::string nowhere = path("no/such/dir/out.ovo");
    const int rc = m_db.export_specs(nowhere);
    EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_FileCreate, OvErrDetails::value_code(rc));
    EXPECT_EQ("Could not create the file " + nowhere, message());
}

TEST_F(SpecFile, CheckLeavesTheDatabaseAloneAndImportRefusesABadFile)
{
    ASSERT_NE(nullptr, add_spec("Account", "$<Name> = promptField();\n"));
    const std::string bad = path("bad.ovo");
    ov_test_write_file(bad, "{Savings\ninherits Missing;\n}\n");
    // Unlike read_spec_file, which keeps the blocks before a failure, import_spec_file adds
    // nothing from a file it refuses.
    int rc = m_db.import_spec_file(bad);
    EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
    EXPECT_EQ("Spec Inheritance Error: Savings Could not find inherited spec name Missing.",
              message());
    EXPECT_EQ(nullptr, m_db.find_object_spec("Savings"));
    // Default, TopLevel and the Account added above.
    EXPECT_EQ(3, m_db.get_object_spec_count());

    // The check sees this database's specifications, so a file may build on them.
    const std::string good = path("good.ovo");
    // Savings stands before its base in the file, and Account repeats the text the database
    // already has.
    ov_test_write_file(good,
                       "{Savings\ninherits Account;\n}\n{Account\n$<Name> = promptField();\n}\n");
    EXPECT_EQ(OvErrC_ok, m_db.check_spec_file(good));
    // A check that succeeds still adds nothing; the same file needs the import below to take
    // effect.
    EXPECT_EQ(nullptr, m_db.find_object_spec("Savings"));
    EXPECT_EQ(OvErrC_ok, m_db.import_spec_file(good));
    ASSERT_NE(nullptr, m_db.find_object_spec("Savings"));
    // One more than before: Savings is new, while Account is found by name and not added twice.
    EXPECT_EQ(4, m_db.get_object_spec_count());
}

} // namespace

} // namespace Orvalin
