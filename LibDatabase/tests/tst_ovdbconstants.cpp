/*
 * Pins the database's string constants and error codes to literal values, so that an accidental
 * edit of either shows up as a failure. The strings are compared one by one with their expected
 * text. The error codes are checked for number, registered name and message, and for having no gap
 * to the codes on either side.
 */
#include "ovdbconstants.h"
#include "overror.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

TEST(DatabaseConstants, TextsAreExactlyThoseOfTheFiles)
{
    // Both sides are plain C strings, so one is wrapped in std::string below. Otherwise the
    // addresses would be compared and not the characters.
    struct Case {
        const char* actual;
        const char* expected;
    };
    const Case cases[] = {
        {OvDB_Magic, "OvDatabase:7685"},
        {OvDB_VersionTag, "Version"},
        {OvDB_TransactionTag, "Transaction"},
        {OvDB_ObjectTag, "O:"},
        {OvDB_DatabaseTag, "DB"},
        {OvDB_PartialSuffix, ".bpu"},
        {OvDB_BaseSuffix, ".ovdbbase"},
        {OvDB_IndexSuffix, ".ovdbindex"},
        {OvDB_NewSuffix, ".new"},
        {OvDB_OldSuffix, ".old"},
        {OvDB_LockSuffix, ".lock"},
        {OvDB_ObjectSpecTag, "OS"},
        {OvDB_DefaultSpec, "Default"},
        {OvDB_TopLevelSpec, "TopLevel"},
        {OvDB_DefaultMemberTag, "Object"},
        {OvDB_QueryTag, "QU"},
    };
    for (const Case& c : cases) {
        // Adds the expected text to a failure message, since the loop's line number would not tell
        // which row failed.
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(std::string(c.actual), c.expected);
    }
    // Suffixes go after the whole file name, extension included.
    EXPECT_EQ(std::string("finance.ovf") + OvDB_PartialSuffix, "finance.ovf.bpu");
}

class DatabaseCodes : public OvErrorFixture
{
};

TEST_F(DatabaseCodes, FollowTheLockCodes)
{
    // code holds the enumerator and number the literal it must equal, so an inserted or moved
    // enumerator fails here even when its name and message still match.
    struct Case {
        int code;
        int number;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {OvErrC_NotADatabase, 60, "OvErrC_NotADatabase",
         "The specified file is not a OvDatabase file."},
        {OvErrC_InvalidDatabaseVersion, 61, "OvErrC_InvalidDatabaseVersion",
         "The database file version is not recognised."},
        {OvErrC_ObjectIdNotFound, 62, "OvErrC_ObjectIdNotFound",
         "Could not find the specified object ID in the database."},
        {OvErrC_CorruptDatabase, 63, "OvErrC_CorruptDatabase", "Corrupt database file."},
        {OvErrC_DatabaseNotLoaded, 64, "OvErrC_DatabaseNotLoaded", "No database file loaded."},
        {OvErrC_DatabaseReadOnly, 65, "OvErrC_DatabaseReadOnly", "Database opened read-only."},
        {OvErrC_DatabaseAlreadyLoaded, 66, "OvErrC_DatabaseAlreadyLoaded",
         "Database file already loaded."},
        {OvErrC_WrongAppType, 67, "OvErrC_WrongAppType",
         "Database file for different application type."},
        {OvErrC_InvalidObjectSpec, 68, "OvErrC_InvalidObjectSpec",
         "Cannot use that object spec with this type of object."},
        {OvErrC_UnfilledVariables, 69, "OvErrC_UnfilledVariables",
         "Not all variables have been filled in."},
        {OvErrC_ExtraVariables, 70, "OvErrC_ExtraVariables",
         "This object has extra un-needed variables."},
        {OvErrC_InvalidChild, 71, "OvErrC_InvalidChild",
         "This object type cannot have a child of that type."},
    };
    // The codes run from 60 to 71 without a gap: 59 just before them and 72 just after are checked
    // as well.
    EXPECT_EQ(OvErrC_ObjectLocked, 59);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, c.number);
        // The lookup goes through the fixture's error object, so it also shows that the code is
        // registered there.
        const OvErrCode* code = m_error->get_error_code(c.code);
        // Fatal because the pointer is dereferenced next. A missing code therefore ends the test
        // before the later rows.
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->get_name(), c.name);
        EXPECT_EQ(code->get_description(), c.message);
    }
    EXPECT_EQ(OvErrC_ParamAmbiguous, 72);
}

} // namespace Orvalin
