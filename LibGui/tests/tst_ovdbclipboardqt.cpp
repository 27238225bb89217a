/*
 * Cuts, copies and pastes node trees through the clipboard of an open database, checking the
 * database, the clipboard file and the dialogs on the way. A cut held for pasting is also written
 * to a file beside the database, which set_database_file() names and reads back; the first paste
 * ends the pending state but keeps the objects. One fixture builds the tree, a second replants the
 * file before it is read again, and a third covers the child tags and specs on offer. A dialog
 * driver has to be armed before the call that opens a dialog.
 */
#include "ovdbclipboardqt.h"
#include "overrdetails.h"
#include "ovtestdbtools.h"
#include "ovtestdialogdriver.h"
#include "ovtestenv.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>

using namespace Orvalin;

namespace {

// Button texts and window titles as the dialogs show them; the driver is armed with a title and
// the buttons to press.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");
const QString kCutTitle = QStringLiteral("Cut Object");
// Shared by two pickers: the one for a new child and the one for changing a spec.
const QString kChildTitle = QStringLiteral("Child Object");

std::string first_line(const std::string& text)
{
    // Without a newline find() gives npos, and substr() then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// Two folders at the top; the first holds a folder with two entries.
class ClipboardTest : public DbToolsFixture
{
protected:
    void SetUp() override
    {
        DbToolsFixture::SetUp();
        m_from = add("From", "Folder");
        m_to = add("To", "Folder");
        ASSERT_TRUE(m_from && m_to);
        m_parent = add("Parent", "Folder", m_from, "Item");
        ASSERT_TRUE(m_parent);
        ASSERT_TRUE(add("First", "Folder", m_parent, "Item"));
        ASSERT_TRUE(add("Second", "Folder", m_parent, "Item"));
        ASSERT_EQ(OvErrC_ok, m_db.commit("Tree")) << m_echo.str();
        // The id is kept beside the pointer because a cut takes the node out of the database; from
        // then on the tests ask about it by id.
        m_parentId = m_parent->get_id();
        // From here on the clipboard uses the file beside the database instead of the default one
        // in the home directory.
        ASSERT_EQ(OvErrC_ok, m_clipboard.set_database_file()) << m_echo.str();
    }

    // The suffix is appended to the database's full path, so each database file has a clipboard
    // file of its own.
    std::string clipboard_file() const { return m_file + OvDBClipboardQt::kFileSuffix; }

    // The names of the tree under the node, each with its id, depth first.
    std::vector<std::pair<std::string, int>> tree_of(const TestNode* node) const
    {
        // The node goes first and then each child's whole subtree in child order, so the fixture's
        // tree gives Parent, First, Second.
        std::vector<std::pair<std::string, int>> tree{{ov_test_name_of(*node), node->get_id()}};
        for (int i = 0; i < node->child_count(); ++i)
            for (const auto& entry : tree_of(static_cast<const TestNode*>(node->child_at(i))))
                tree.push_back(entry);
        return tree;
    }

    // Drops the ids, which differ between a tree and its pasted copies, so that names and order
    // can be compared alone.
    std::vector<std::string> names_of(const std::vector<std::pair<std::string, int>>& tree) const
    {
        std::vector<std::string> names;
        for (const auto& entry : tree)
            names.push_back(entry.first);
        return names;
    }

    // Stands before m_clipboard, so it is constructed first and destroyed after it; the
    // clipboard's default file name depends on HOME.
    OvTestHome m_home;
    OvDBClipboardQt m_clipboard{&m_db};
    TestNode* m_from = nullptr;
    TestNode* m_to = nullptr;
    TestNode* m_parent = nullptr;
    int m_parentId = -1;
};

TEST_F(ClipboardTest, CutTreePastesAsNewTreesUnderAnotherParent)
{
    const std::vector<std::string> kTree = {"Parent", "First", "Second"};
    // With true as second argument the cut asks nothing and stays pending until it is pasted.
    // Naming the root is enough: its children go with it.
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
    EXPECT_FALSE(is_live(m_parentId));
    EXPECT_EQ(0, m_from->child_count());
    EXPECT_TRUE(m_clipboard.has_unpasted_cut());

    // The cut root's id is in the set from the start, and each pasted node must add a new one. Two
    // rounds of three nodes therefore end with seven ids, none shared between the rounds.
    std::set<int> ids{m_parentId};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        OvPtrArray<OvDBObject> pasted;
        ASSERT_EQ(OvErrC_ok, m_clipboard.paste(m_to, &pasted, "Item", "Folder")) << m_echo.str();
        // The array lists the pasted roots only, one for this tree of three. It must not manage
        // them, because they are now children of m_to and outlive the array.
        EXPECT_FALSE(pasted.is_managed());
        ASSERT_EQ(1, pasted.length());
        // The first paste ends the pending state but the objects stay on the clipboard, which is
        // what lets the second round paste them again.
        EXPECT_FALSE(m_clipboard.has_unpasted_cut());
        EXPECT_TRUE(m_clipboard.has_objects());
        ASSERT_EQ(round + 1, m_to->child_count());
        // Round 0 leaves one child and round 1 two, so the index of the round is that of the tree
        // just pasted.
        const auto* copy = static_cast<const TestNode*>(m_to->child_at(round));
        EXPECT_EQ(pasted[0], copy);
        EXPECT_EQ("Folder", spec_name(copy));
        const auto tree = tree_of(copy);
        EXPECT_EQ(kTree, names_of(tree));
        for (const auto& entry : tree)
            EXPECT_TRUE(ids.insert(entry.second).second) << entry.first << " kept an old id";
    }
}

TEST_F(ClipboardTest, CutWritesTheClipboardFileOwnerOnly)
{
    // A file an earlier run left readable to others is written owner-only as well.
    ov_test_write_file(clipboard_file(), "");
    ASSERT_EQ(0, chmod(clipboard_file().c_str(), 0644));
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();

    struct stat info {
    };
    ASSERT_EQ(0, stat(clipboard_file().c_str(), &info));
    // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    const std::vector<std::string> lines = ov_test_lines_of(ov_test_read_file(clipboard_file()));
    // Five lines are the fewest that can hold the four fixed ones at the head and a closing brace;
    // the assertion keeps the indexes below in range.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ("{OvDBClipboardQt", lines[0]);
    EXPECT_EQ("!N!1", lines[1]);
    EXPECT_EQ("@C", lines[2]);
    EXPECT_EQ("{TestNode", lines[3]);
    EXPECT_EQ("}", lines.back());
    // One such line is expected for each of Parent, First and Second, so the children are written
    // along with the root. Whole lines are compared, so nested blocks must not be indented.
    int nested = 0;
    for (const std::string& line : lines)
        nested += line == "{TestNode" ? 1 : 0;
    EXPECT_EQ(3, nested);
}

TEST_F(ClipboardTest, PendingCutComesBackWhenTheFileIsOpenedAgain)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
    // The saved database no longer holds the tree, so what the second clipboard finds later can
    // come only from the clipboard file.
    ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, m_db.close()) << m_echo.str();

    ToolsDatabase reopened;
    reopened.m_fullPostLoad = true;
    ASSERT_EQ(OvErrC_ok, reopened.open_file(m_file, false, std::string(), false, true, false,
                                            std::string(), false))
        << m_echo.str();
    EXPECT_EQ(nullptr, ov_test_find_named(reopened, "Parent"));
    OvDBClipboardQt clipboard(&reopened);
    // Constructing a clipboard loads nothing. Naming the database file is the step that reads a
    // pending cut back.
    EXPECT_FALSE(clipboard.has_objects());
    ASSERT_EQ(OvErrC_ok, clipboard.set_database_file()) << m_echo.str();
    EXPECT_TRUE(clipboard.has_unpasted_cut());
    ASSERT_EQ(1, clipboard.get_object_count());

    auto* to = static_cast<TestNode*>(ov_test_find_named(reopened, "To"));
    ASSERT_TRUE(to);
    OvPtrArray<OvDBObject> pasted;
    ASSERT_EQ(OvErrC_ok, clipboard.paste(to, &pasted, "Item", "Folder")) << m_echo.str();
    ASSERT_EQ(1, to->child_count());
    EXPECT_EQ((std::vector<std::string>{"Parent", "First", "Second"}),
              names_of(tree_of(static_cast<const TestNode*>(to->child_at(0)))));
    EXPECT_EQ(OvErrC_ok, reopened.close());
}

TEST_F(ClipboardTest, CutWithoutHoldAsksAndLeavesNoPendingCut)
{
    struct Case {
        QString answer;
        bool removed;
    };
    // No has to come first: it leaves the tree in place for the Yes case, while after Yes there
    // would be nothing left to cut.
    const Case kCases[] = {{kNo, false}, {kYes, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer.toStdString());
        OvTestDialogDriver driver;
        driver.arm(kCutTitle, {c.answer});
        ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, false)) << m_echo.str();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("Are you sure you want to remove this record."),
                  driver.seen()[0].text);
        EXPECT_EQ(!c.removed, is_live(m_parentId));
        // After Yes the objects are on the clipboard but not pending, so has_objects() and
        // has_unpasted_cut() differ here.
        EXPECT_EQ(c.removed, m_clipboard.has_objects());
        EXPECT_FALSE(m_clipboard.has_unpasted_cut());
    }
}

TEST_F(ClipboardTest, CopyWhileACutIsPendingAsksFirst)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
    {
        // This driver ends with the block, so it is gone before the one that answers Yes is armed.
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Copy Object"), {kNo});
        // Refusing is no error: copy() returns ok and the clipboard keeps the cut tree.
        ASSERT_EQ(OvErrC_ok, m_clipboard.copy(m_to->get_id())) << m_echo.str();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("There is already an object on the clipboard. Do you wish to "
                                 "proceed?"),
                  driver.seen()[0].text);
    }
    EXPECT_TRUE(m_clipboard.has_unpasted_cut());
    ASSERT_EQ(1, m_clipboard.get_object_count());
    EXPECT_EQ("Parent", ov_test_name_of(*m_clipboard.get_object(0)));

    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Copy Object"), {kYes});
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy(m_to->get_id())) << m_echo.str();
    // Yes gives the pending cut up. Parent is then neither in the database nor on the clipboard,
    // where only To is left.
    EXPECT_FALSE(m_clipboard.has_unpasted_cut());
    ASSERT_EQ(1, m_clipboard.get_object_count());
    EXPECT_EQ("To", ov_test_name_of(*m_clipboard.get_object(0)));
    EXPECT_TRUE(is_live(m_to->get_id()));
}

TEST_F(ClipboardTest, SecondCutWhilePendingAsksWithItsOwnText)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
    OvTestDialogDriver driver;
    driver.arm(kCutTitle, {kNo});
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_to->get_id(), true)) << m_echo.str();
    ASSERT_EQ(1u, driver.seen().size());
    // Two spaces stand between the sentences here and one in the copy question, so the two texts
    // cannot share a constant.
    EXPECT_EQ(QStringLiteral("There is already an object on the clipboard.  Do you wish to "
                             "proceed?"),
              driver.seen()[0].text);
    // The refused cut changes neither side: To stays in the database and Parent on the clipboard.
    EXPECT_TRUE(is_live(m_to->get_id()));
    EXPECT_EQ("Parent", ov_test_name_of(*m_clipboard.get_object(0)));
}

TEST_F(ClipboardTest, RefusedCutsRemoveNothing)
{
    TestNode* holder = add("Holder", "Holder");
    ASSERT_TRUE(holder);
    // A Part under a Holder is the mandatory case. It is tried alone and together with To, which
    // could be removed by itself.
    TestNode* part = add("Part", "Folder", holder, "Part");
    ASSERT_TRUE(part);
    const int partId = part->get_id();
    struct Case {
        std::vector<int> ids;
        QString text;
    };
    // No object has the id 9999, and one unknown id makes the whole list count as no selection. A
    // mandatory object is "That object" when it is cut alone, but is named by its id when it is
    // one of several.
    const Case kCases[] = {
        {{}, QStringLiteral("You must select and entry to remove.")},
        {{m_to->get_id(), 9999}, QStringLiteral("You must select and entry to remove.")},
        {{partId}, QStringLiteral("That object is mandatory and cannot be removed.")},
        {{m_to->get_id(), partId},
         QStringLiteral("Object %1 is mandatory and cannot be removed.").arg(partId)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        OvTestDialogDriver driver;
        driver.arm(kCutTitle, {kOk});
        ASSERT_EQ(OvErrC_ok, m_clipboard.cut(c.ids, true)) << m_echo.str();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(c.text, driver.seen()[0].text);
        // A mixed list is refused as a whole: To stays although nothing forbids removing it.
        EXPECT_TRUE(is_live(m_to->get_id()));
        EXPECT_TRUE(is_live(partId));
        EXPECT_FALSE(m_clipboard.has_objects());
    }
    // None of the refused cuts got as far as writing a file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(clipboard_file())));
}

TEST_F(ClipboardTest, UnwritableClipboardFileRemovesNothing)
{
    // A folder of the same name makes creating the file fail for root as well, whom permission
    // bits would not stop.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(clipboard_file())));
    const int rc = m_clipboard.cut(m_parentId, true);
    // The returned number holds a code and a severity together, so each is taken out before it is
    // compared.
    EXPECT_EQ(OvErrC_FileCreate, OvErrDetails::value_code(rc));
    EXPECT_EQ(OvErrSeverity_Error, OvErrDetails::value_severity(rc));
    EXPECT_EQ("Could not create the file " + clipboard_file(), first_line(details()));
    // A cut that cannot be stored must take nothing out of the database and leave nothing on the
    // clipboard, or the user could lose the objects.
    EXPECT_TRUE(is_live(m_parentId));
    EXPECT_EQ(1, m_from->child_count());
    EXPECT_FALSE(m_clipboard.has_objects());
    EXPECT_FALSE(m_clipboard.has_unpasted_cut());
}

TEST_F(ClipboardTest, UnreadableClipboardFileIsIgnoredWithAWarning)
{
    struct Case {
        const char* name;
        const char* text;
        bool warned;
    };
    // Text that opens no block counts as no clipboard and passes silently. The other three open
    // one and then fail at the outer class, at the inner class, or by ending before the braces are
    // closed; each gives one warning.
    const Case kCases[] = {
        {"no block", "nothing to read\n", false},
        {"unknown class", "{NoSuchClass\n!N!1\n}\n", true},
        {"unknown object", "{OvDBClipboardQt\n!N!1\n@C\n{NoSuchClass\n}\n}\n", true},
        {"cut short", "{OvDBClipboardQt\n!N!1\n@C\n{TestNode\n", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a warning from the case before is not counted again.
        m_error->clear();
        ov_test_write_file(clipboard_file(), c.text);
        OvDBClipboardQt clipboard(&m_db);
        // The caller gets ok even when the content is unusable; only the error service tells of
        // it.
        EXPECT_EQ(OvErrC_ok, clipboard.set_database_file());
        EXPECT_FALSE(clipboard.has_objects());
        EXPECT_FALSE(clipboard.has_unpasted_cut());
        EXPECT_EQ(c.warned ? 1 : 0, m_error->get_error_count());
        if (c.warned) {
            EXPECT_EQ(OvErrC_FileInvalid, m_error->get_code());
            EXPECT_EQ(OvErrSeverity_Warning, m_error->get_severity());
            EXPECT_EQ("The clipboard file " + clipboard_file() + " could not be read.",
                      first_line(details()));
        }
    }
}

// The clipboard file of a pending cut, put back at its place by each case of a test: what
// reading it again brings back, unless it is no private file of the user's.
class PlantedClipboard : public ClipboardTest
{
protected:
    void SetUp() override
    {
        ClipboardTest::SetUp();
        ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
        m_text = ov_test_read_file(clipboard_file());
        // The saved text has to contain an object, or an empty clipboard later on would prove
        // nothing about the refusal.
        ASSERT_NE(std::string::npos, m_text.find("{TestNode"));
        // Only the text is kept, so that a test can plant the same readable content under another
        // mode, owner or kind of file. What differs then decides whether it is read.
        ASSERT_EQ(0, ::unlink(clipboard_file().c_str()));
    }

    // Reads the planted file with a new clipboard, so that what m_clipboard still holds in memory
    // is not mistaken for file content. A refused file gives one warning and an empty clipboard,
    // while set_database_file() returns ok either way.
    void expect_read(bool read)
    {
        m_error->clear();
        OvDBClipboardQt clipboard(&m_db);
        EXPECT_EQ(OvErrC_ok, clipboard.set_database_file());
        EXPECT_EQ(read, clipboard.has_unpasted_cut());
        EXPECT_EQ(read ? 1 : 0, clipboard.get_object_count());
        if (read) {
            EXPECT_EQ(0, m_error->get_error_count()) << m_echo.str();
            return;
        }
        ASSERT_EQ(1, m_error->get_error_count()) << m_echo.str();
        EXPECT_EQ(OvErrC_FileInvalid, m_error->get_code());
        EXPECT_EQ(OvErrSeverity_Warning, m_error->get_severity());
        EXPECT_EQ("The clipboard file " + clipboard_file() + " could not be read.",
                  first_line(details()));
    }

    std::string m_text;
};

// A mode to plant the file with, and whether a file of that mode is expected to be read.
struct PlantCase {
    const char* name;
    mode_t mode;
    bool read;
};

TEST_F(PlantedClipboard, OnlyAFileNoOneElseCanWriteIsRead)
{
    // The write bits of group and others decide. Masked with 022, the modes 0600, 0644 and 0400
    // give 0 and are read; 0660 gives 020, 0606 gives 002 and 0666 gives 022, and these are
    // refused. Being readable by others does no harm.
    const PlantCase kCases[] = {
        {"the user's own, owner only", 0600, true},
        {"readable by all", 0644, true},
        {"read only", 0400, true},
        {"writable by the group", 0660, false},
        {"writable by others", 0606, false},
        {"writable by all", 0666, false},
    };
    for (const PlantCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ov_test_write_file(clipboard_file(), m_text);
        // chmod() sets the exact mode, whereas the mode of a newly created file is cut down by the
        // umask.
        ASSERT_EQ(0, ::chmod(clipboard_file().c_str(), c.mode));
        expect_read(c.read);
        // Each case needs a new file: the one left at 0400 could not be opened for writing by an
        // ordinary user in the next round.
        ASSERT_EQ(0, ::unlink(clipboard_file().c_str()));
    }
}

TEST_F(PlantedClipboard, ALinkAPipeOrAFolderIsNotRead)
{
    // This file has the right text and mode 0600 and would be read if it stood at the clipboard's
    // place. The link in front of it is the one reason to refuse.
    const std::string own = path("own.clp");
    ov_test_write_file(own, m_text);
    ASSERT_EQ(0, ::chmod(own.c_str(), 0600));
    ASSERT_EQ(0, ::symlink(own.c_str(), clipboard_file().c_str()));
    {
        SCOPED_TRACE("a link to a file of the user's own");
        expect_read(false);
    }
    // unlink() takes away the link itself and not the file it points to.
    ASSERT_EQ(0, ::unlink(clipboard_file().c_str()));
    // Read, a pipe would wait for a writer for ever.
    ASSERT_EQ(0, ::mkfifo(clipboard_file().c_str(), 0600));
    {
        SCOPED_TRACE("a named pipe");
        expect_read(false);
    }
    ASSERT_EQ(0, ::unlink(clipboard_file().c_str()));
    // The folder comes last, as unlink() could not clear it away for a further case.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(clipboard_file())));
    {
        SCOPED_TRACE("a folder");
        expect_read(false);
    }
}

TEST_F(PlantedClipboard, AFileOfAnotherUserIsNotRead)
{
    constexpr uid_t kNobody = 65534;
    ov_test_write_file(clipboard_file(), m_text);
    // Mode 0644 passes the rule about write bits, which leaves the owner as the one reason to
    // refuse.
    ASSERT_EQ(0, ::chmod(clipboard_file().c_str(), 0644));
    // Giving a file away takes privileges, so for an ordinary user chown() fails and the test is
    // skipped instead of failing.
    if (::chown(clipboard_file().c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "a file cannot be given to another user here (not root)";
    expect_read(false);
    // A write replaces it with a file of the user's own, which is read.
    ASSERT_EQ(OvErrC_ok, m_clipboard.write()) << m_echo.str();
    struct stat info = {};
    ASSERT_EQ(0, ::stat(clipboard_file().c_str(), &info));
    // Writing into the old file would have kept its owner. The user's own id here shows that a new
    // file took its place.
    EXPECT_EQ(::geteuid(), info.st_uid);
    expect_read(true);
}

TEST_F(ClipboardTest, DefaultFileIsInTheHomeDirectoryUntilADatabaseFileIsNamed)
{
    struct Case {
        const char* home;
        std::string file;
    };
    // An empty HOME and an unset one, given as null, both fall back to the current directory.
    const Case kCases[] = {
        {"/home/someone", "/home/someone/.TestApp.clp"},
        {"", "./.TestApp.clp"},
        {nullptr, "./.TestApp.clp"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        OvTestEnv home("HOME", c.home);
        EXPECT_EQ(c.file, OvDBClipboardQt(&m_db).get_file_name());
    }
    // The clipboard named after the database in SetUp() keeps that file, whatever HOME was in the
    // loop.
    EXPECT_EQ(clipboard_file(), m_clipboard.get_file_name());
}

TEST_F(ClipboardTest, DeleteFileRemovesTheClipboardFile)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.cut(m_parentId, true)) << m_echo.str();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(clipboard_file())));
    EXPECT_EQ(OvErrC_ok, m_clipboard.delete_file());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(clipboard_file())));
    // Deleting again when no file is left is no error.
    EXPECT_EQ(OvErrC_ok, m_clipboard.delete_file());
}

TEST_F(ClipboardTest, PasteWithoutAKnownSpecPastesNothing)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy(m_parentId)) << m_echo.str();
    struct Case {
        const char* memberTag;
        const char* specName;
    };
    // An empty member tag, an empty spec name and a name no spec has all paste nothing, yet
    // paste() returns ok. A caller has to look at the array to learn that.
    const Case kCases[] = {{"", "Folder"}, {"Item", ""}, {"Item", "Nope"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.memberTag) + "/" + c.specName);
        OvPtrArray<OvDBObject> pasted;
        EXPECT_EQ(OvErrC_ok, m_clipboard.paste(m_to, &pasted, c.memberTag, c.specName));
        EXPECT_EQ(0, pasted.length());
        EXPECT_EQ(0, m_to->child_count());
    }
}

TEST_F(ClipboardTest, PasteOnAnEmptyClipboard)
{
    OvPtrArray<OvDBObject> pasted;
    const int rc = m_clipboard.paste(m_to, &pasted, "Item", "Folder");
    EXPECT_EQ(OvErrC_NullPointer, OvErrDetails::value_code(rc));
    EXPECT_EQ("No object on the clipboard.", details());
    // The same empty clipboard is an error for paste() but not for paste_as_child(), which returns
    // ok and adds nothing.
    EXPECT_EQ(OvErrC_ok, m_clipboard.paste_as_child(m_to, &pasted, "Item"));
    EXPECT_EQ(0, m_to->child_count());
}

TEST_F(ClipboardTest, CopyKeepsTheObjectsAndMakesCopiesWithTheSameContent)
{
    // A copy skips the unknown id 9999 and keeps the other two in the order given, whereas a cut
    // refuses the whole list.
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy({m_parentId, 9999, m_to->get_id()})) << m_echo.str();
    EXPECT_TRUE(is_live(m_parentId));
    ASSERT_EQ(2, m_clipboard.get_object_count());
    EXPECT_EQ("Parent", ov_test_name_of(*m_clipboard.get_object(0)));
    EXPECT_EQ("To", ov_test_name_of(*m_clipboard.get_object(1)));
    // An index past the end gives null.
    EXPECT_EQ(nullptr, m_clipboard.get_object(2));
    EXPECT_FALSE(m_clipboard.has_unpasted_cut());
    // A copy is held in memory only; no clipboard file is made for it.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(clipboard_file())));

    OvDBClipboardQt copied(m_clipboard);
    ASSERT_EQ(2, copied.get_object_count());
    // Copying a clipboard clones its objects: the pointers differ while the contents compare
    // equal.
    EXPECT_NE(m_clipboard.get_object(0), copied.get_object(0));
    EXPECT_TRUE(*m_clipboard.get_object(0) == *copied.get_object(0));
}

TEST_F(ClipboardTest, DumpListsTheObjects)
{
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy(m_to->get_id())) << m_echo.str();
    std::ostringstream expected;
    expected << "OvDBClipboardQt\n Clipboard: \n";
    // The object writes its own part at depth 1, so the test fixes the frame around it and not how
    // a node is dumped.
    m_clipboard.get_object(0)->dump(expected, 1);
    expected << " Base Class\n";
    std::ostringstream dumped;
    dumped << m_clipboard;
    EXPECT_EQ(expected.str(), dumped.str());
}

// The choices offered under parents of each kind.
class ChoiceTest : public DbToolsFixture
{
protected:
    // Joins each choice as tag, slash, spec name, such as "Item/Mid". A choice without a spec name
    // ends in the slash, as in "Item/".
    static std::vector<std::string> texts(const OvPtrArray<OvChildChoice>& choices)
    {
        std::vector<std::string> out;
        for (int i = 0; i < choices.length(); ++i)
            out.push_back(choices[i]->m_memberTag + "/" + choices[i]->m_specName);
        return out;
    }

    OvDBClipboardQt m_clipboard{&m_db};
};

TEST_F(ChoiceTest, ChildChoicesFollowTheArrayChildDefinitionsAndInheritors)
{
    struct Case {
        const char* spec;
        std::vector<std::string> choices;
    };
    // The Item child of Many gives one choice each for Base, Mid and Leaf, in that order and not
    // sorted by name; its Note child gives one for Plain.
    const Case kCases[] = {
        {"Plain", {}},
        {"One", {"Note/Plain"}},
        {"Many", {"Item/Base", "Item/Mid", "Item/Leaf", "Note/Plain"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.spec);
        TestNode* parent = add(c.spec, c.spec);
        ASSERT_TRUE(parent);
        OvPtrArray<OvChildChoice> choices;
        // This leftover entry shows that get_child_choices() empties the array first: for Plain
        // nothing may remain.
        choices.add(new OvChildChoice{"left", "over"});
        m_clipboard.get_child_choices(parent, &choices);
        EXPECT_EQ(c.choices, texts(choices));
    }
}

TEST_F(ChoiceTest, ChooseChildAsksOnlyWhenThereAreSeveral)
{
    OvObjectSpec* many = m_db.find_object_spec("Many");
    TestNode* parent = add("Many", "Many");
    ASSERT_TRUE(parent);
    OvPtrArray<OvChildChoice> choices;
    m_clipboard.get_child_choices(parent, &choices);

    struct Case {
        QStringList presses;
        QString input;
        bool chosen;
        const char* memberTag;
        const char* specName;
    };
    // The picker adds the spec in brackets where a tag has several, as in "Item (Mid)", and shows
    // the bare tag where it has one. The text picked must lead back to the pair, so "Note" gives
    // Note and Plain.
    const Case kCases[] = {
        {{kOk}, QStringLiteral("Item (Mid)"), true, "Item", "Mid"},
        {{kOk}, QStringLiteral("Note"), true, "Note", "Plain"},
        {{kCancel}, QStringLiteral("Item (Leaf)"), false, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input.toStdString());
        ItemListSpy spy;
        OvTestDialogDriver driver;
        driver.arm(kChildTitle, c.presses, c.input);
        // Both strings start empty in each case, so after Cancel they show that nothing was
        // stored.
        std::string memberTag;
        std::string specName;
        EXPECT_EQ(c.chosen, m_clipboard.choose_child(many, &choices, &memberTag, &specName));
        EXPECT_EQ(c.memberTag, memberTag);
        EXPECT_EQ(c.specName, specName);
        ASSERT_EQ(1u, spy.m_shown.size());
        EXPECT_EQ(QStringLiteral("Please select the child object you would like to create"),
                  spy.m_shown[0].label);
        EXPECT_EQ((QStringList{"Item (Base)", "Item (Mid)", "Item (Leaf)", "Note"}),
                  spy.m_shown[0].items);
        // The first choice is preselected in each case, whatever is picked afterwards.
        EXPECT_EQ(QStringLiteral("Item (Base)"), spy.m_shown[0].current);
    }

    OvPtrArray<OvChildChoice> one;
    // The spec name comes first and the member tag second, the reverse of the "tag/spec" order in
    // texts(). With one choice there is nothing to ask, so no driver is armed.
    one.add(new OvChildChoice{"Plain", "Note"});
    std::string memberTag;
    std::string specName;
    EXPECT_TRUE(m_clipboard.choose_child(many, &one, &memberTag, &specName));
    EXPECT_EQ("Note", memberTag);
    EXPECT_EQ("Plain", specName);

    OvPtrArray<OvChildChoice> none;
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Create Child"), {kOk});
    // No choice at all brings up a message instead of the picker, and the result is false.
    EXPECT_FALSE(m_clipboard.choose_child(many, &none, &memberTag, &specName));
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ(QStringLiteral("This object type (Many object spec) does not allow children of "
                             "this type."),
              driver.seen()[0].text);
}

TEST_F(ChoiceTest, PasteWithChoiceRefusals)
{
    TestNode* plain = add("Plain", "Plain");
    TestNode* many = add("Many", "Many");
    ASSERT_TRUE(plain && many);
    // Never added to the database, so it has no spec.
    TestNode loose;
    struct Case {
        const char* name;
        bool filled;
        OvDBObject* parent;
        QString text;
    };
    // The empty clipboard has to be tried first, because the later cases fill it and nothing
    // empties it again.
    const Case kCases[] = {
        {"empty clipboard", false, many, QStringLiteral("There is no object on the clipboard.")},
        {"no spec", true, &loose,
         QStringLiteral("This object has no spec, and cannot hold children.")},
        {"no children", true, plain,
         QStringLiteral("This object type (Plain object spec) does not allow children.")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.filled) {
            ASSERT_EQ(OvErrC_ok, m_clipboard.copy(plain->get_id())) << m_echo.str();
        }
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Paste"), {kOk});
        OvPtrArray<OvDBObject> pasted;
        // A refusal is told in a message and still returns ok; the array left empty is what tells
        // the caller.
        EXPECT_EQ(OvErrC_ok, m_clipboard.paste_with_choice(c.parent, &pasted));
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(c.text, driver.seen()[0].text);
        EXPECT_EQ(0, pasted.length());
    }
}

TEST_F(ChoiceTest, PasteWithChoicePastesUnderTheChosenKind)
{
    TestNode* holder = add("Holder", "One");
    TestNode* parent = add("Parent", "Many");
    ASSERT_TRUE(holder && parent);
    TestNode* source = add("Source", "Plain", holder, "Note");
    ASSERT_TRUE(source);
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy(source->get_id())) << m_echo.str();
    OvTestDialogDriver driver;
    driver.arm(kChildTitle, {kOk}, QStringLiteral("Item (Mid)"));
    OvPtrArray<OvDBObject> pasted;
    ASSERT_EQ(OvErrC_ok, m_clipboard.paste_with_choice(parent, &pasted)) << m_echo.str();
    ASSERT_EQ(1, pasted.length());
    // The source was a Plain under Note and arrives as a Mid under Item: the choice decides both,
    // not what the object was before.
    EXPECT_EQ("Mid", spec_name(pasted[0]));
    EXPECT_EQ("Item", pasted[0]->get_member_tag());
    EXPECT_EQ(parent, pasted[0]->get_parent());
}

TEST_F(ChoiceTest, PasteAsChildKeepsTheSpecUnderACommonMemberTag)
{
    TestNode* holder = add("Holder", "Many");
    TestNode* parent = add("Parent", "Many");
    ASSERT_TRUE(holder && parent);
    TestNode* source = add("Source", "Mid", holder, "Item");
    ASSERT_TRUE(source);
    ASSERT_EQ(OvErrC_ok, m_clipboard.copy(source->get_id())) << m_echo.str();

    // Unmanaged, because the specs belong to the database and must outlive this list.
    OvPtrArray<OvObjectSpec> specs(false);
    specs.add(m_db.find_object_spec("Mid"));
    OvPtrArray<OvChildChoice> choices;
    m_clipboard.get_member_choices(m_db.find_object_spec("Many"), &specs, &choices);
    // The one tag that takes a Mid is Item. The choice names no spec, since the pasted object
    // keeps its own.
    EXPECT_EQ((std::vector<std::string>{"Item/"}), texts(choices));
    // Mid fits under Item and Plain under Note, so no tag takes both and the list comes back
    // empty.
    specs.add(m_db.find_object_spec("Plain"));
    m_clipboard.get_member_choices(m_db.find_object_spec("Many"), &specs, &choices);
    EXPECT_TRUE(texts(choices).empty());

    OvPtrArray<OvDBObject> pasted;
    // One common tag leaves nothing to ask, so no dialog driver is armed here.
    ASSERT_EQ(OvErrC_ok, m_clipboard.paste_as_child_with_choice(parent, &pasted)) << m_echo.str();
    ASSERT_EQ(1, pasted.length());
    EXPECT_EQ("Mid", spec_name(pasted[0]));
    EXPECT_EQ("Item", pasted[0]->get_member_tag());
    EXPECT_EQ("Source", ov_test_name_of(*pasted[0]));
}

TEST_F(ChoiceTest, ChangeSpecOffersTheSpecsThePlaceAllows)
{
    TestNode* one = add("One", "One");
    TestNode* many = add("Many", "Many");
    ASSERT_TRUE(one && many);
    TestNode* note = add("Note", "Plain", one, "Note");
    TestNode* item = add("Item", "Base", many, "Item");
    ASSERT_TRUE(note && item);
    {
        // The Note place under a One allows Plain alone. That is told in a message, and
        // change_spec() returns ok.
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Change Spec"), {kOk});
        EXPECT_EQ(OvErrC_ok, OvDBClipboardQt::change_spec(&m_db, note));
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("Cannot change spec - Only one choice."), driver.seen()[0].text);
    }
    struct Case {
        QStringList presses;
        QString input;
        int rc;
        const char* spec;
        const char* current;
    };
    // The cases build on each other: Cancel leaves Base, the second turns it into Mid, and the
    // third starts from Mid and goes back to Base. Cancel has a return code of its own, distinct
    // from ok.
    const Case kCases[] = {
        {{kCancel}, QStringLiteral("Mid"), OvErrC_okCancel, "Base", "Base"},
        {{kOk}, QStringLiteral("Mid"), OvErrC_ok, "Mid", "Base"},
        {{kOk}, QStringLiteral("Base"), OvErrC_ok, "Base", "Mid"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input.toStdString());
        ItemListSpy spy;
        OvTestDialogDriver driver;
        driver.arm(kChildTitle, c.presses, c.input);
        EXPECT_EQ(c.rc, OvDBClipboardQt::change_spec(&m_db, item)) << m_echo.str();
        EXPECT_EQ(c.spec, spec_name(item));
        ASSERT_EQ(1u, spy.m_shown.size());
        EXPECT_EQ(QStringLiteral("Select the spec to change to."), spy.m_shown[0].label);
        // Sorted by name here, unlike the child picker, which lists Mid before Leaf.
        EXPECT_EQ((QStringList{"Base", "Leaf", "Mid"}), spy.m_shown[0].items);
        // The preselected entry is the spec the item had before the call, not the one it ends
        // with.
        EXPECT_EQ(QString::fromLatin1(c.current), spy.m_shown[0].current);
    }
}

} // namespace
