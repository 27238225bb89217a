/*
 * Checks the int form of an error, which holds severity and code together, then the table that
 * turns a code into its name and description. The value tests call static functions and need no
 * service, while the table tests go through the fixture's m_error, and one also makes a service of
 * its own. The last test prints a single entry into memory and resets it.
 */
#include "overrdetails.h"
#include "overror.h"
#include "ovtesterror.h"

using namespace Orvalin;

struct ValueCase {
    int value;
    int severity;
    int code;
};
// A value is severity * 100000 + code, so 300034 splits into 3 and 34, and 499999 is the largest
// that decodes. Negative values and those from 500000 up give severity 0 with code -1, which keeps
// them apart from success, 0 and 0.
const ValueCase kValueCases[] = {
    {300034, 3, 34}, {0, 0, 0},   {1, 0, 1},        {499999, 4, 99999},
    {500000, 0, -1}, {-1, 0, -1}, {-300034, 0, -1}, {2147483647, 0, -1},
};

TEST(ErrorValue, PacksAndDecodesWithinRangeOnly)
{
    // The code comes first in the call, though the severity takes the high digits.
    EXPECT_EQ(300034, OvErrDetails::make_value(34, 3));
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.severity, OvErrDetails::value_severity(c.value));
        EXPECT_EQ(c.code, OvErrDetails::value_code(c.value));
    }
}

TEST_F(OvErrorFixture, CodeTableHasEveryCodeInOrder)
{
    struct Row {
        int code;
        const char* name;
        const char* message;
    };
    const Row rows[] = {
        {OvErrC_ok, "OvErrC_ok", "Success."},
        {OvErrC_okCancel, "OvErrC_okCancel", "The used pressed the Cancel button."},
        {OvErrC_ArrayBounds, "OvErrC_ArrayBounds", "The supplied array index is out of bounds."},
        {OvErrC_FileOpen, "OvErrC_FileOpen", "Could not open the requested file."},
        {OvErrC_ThreadStart, "OvErrC_ThreadStart", "Could not start a new thread."},
        {OvErrC_MissingObjectType, "OvErrC_MissingObjectType",
         "Object type missing from the query."},
        {OvErrC_ObjectLocked, "OvErrC_ObjectLocked", "The specified record is locked elsewhere."},
        {OvErrC_InvalidChild, "OvErrC_InvalidChild",
         "This object type cannot have a child of that type."},
        {OvErrC_okNotHandled, "OvErrC_okNotHandled",
         "The supplied parameter was not handled in this context."},
    };
    // Literal numbers, paired with rows by position, so renumbering the enum fails here; a new row
    // needs its number at the same place.
    const int numbers[] = {0, 6, 18, 34, 53, 57, 59, 71, 75};
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(numbers[i++], r.code);
        const OvErrCode* code = m_error->get_error_code(r.code);
        EXPECT_EQ(r.code, code->get_code());
        EXPECT_EQ(r.name, code->get_name());
        EXPECT_EQ(r.message, code->get_description());
    }
    // Codes added since go at the end and leave these numbers as they are.
    EXPECT_EQ(OvErrC_tableSize, m_error->get_code_count());
}

TEST_F(OvErrorFixture, UnregisteredCodesAnswerTheMissingEntry)
{
    // Codes count from 0, so OvErrC_tableSize is the first number past the table. The cast gives
    // the braced list one element type.
    for (int code : {-1, int(OvErrC_tableSize), 100000}) {
        const OvErrCode* missing = m_error->get_error_code(code);
        EXPECT_EQ(-1, missing->get_code());
        EXPECT_EQ("MissingCode", missing->get_name());
        EXPECT_EQ("Missing error code.", missing->get_description());
    }
    // A plain service holds code 0 only; registering appends at the end.
    OvError plain;
    EXPECT_EQ(1, plain.get_code_count());
    EXPECT_EQ(1, plain.register_code("Mine", "My code."));
}

TEST(ErrorCode, PrintsIndentedFields)
{
    OvErrCode code(34, "OvErrC_FileOpen", "Could not open the requested file.");
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    code.print(out, 1);
    // Closing flushes the stream and settles text, which must not be read earlier; the buffer is
    // then the caller's to free.
    fclose(out);
    EXPECT_STREQ("    OvErrCode Object:\n     code = 34\n     name = OvErrC_FileOpen\n"
                 "     description = Could not open the requested file.\n",
                 text);
    free(text);
    code.reset();
    EXPECT_EQ(OvErrCode(), code);
}
