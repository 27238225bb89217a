/*
 * Checks the exact text that OvDump produces for an object's members. Entries are queued, aligned,
 * and written when the dump is flushed, starts a section or is destroyed, so several tests close a
 * block before reading the stream.
 */
#include "ovdump.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

TEST(DebugDump, MemberNamesLoseImplAndMemberPrefixes)
{
    struct Case {
        const char* name;
        // An index of -1 adds no suffix, while 0 and above appear in brackets.
        int index;
        const char* shown;
    };
    const Case cases[] = {
        {"impl->m_financeDB", -1, "financeDB"},
        {"m_impl->count", -1, "impl->count"}, // the prefixes are tried in order, once each
        {"impl->m_id", 2, "id[2]"},
        {"plain", 0, "plain[0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, ov_dump_member_name(c.name, c.index));
    }
}

TEST(DebugDump, EntriesAlignInColumnsUnderTheClassLine)
{
    std::ostringstream out;
    {
        OvDump dump("OvThing", out, 0);
        // The colon follows the name directly and the values line up after the longest one:
        // "longName: " takes ten characters, so "a:" is padded with eight blanks.
        dump.entry("impl->m_a", "1");
        dump.entry("m_longName", "2");
    }
    EXPECT_EQ("OvThing\n"
              " a:        1\n"
              " longName: 2\n",
              out.str());
}

TEST(DebugDump, FurtherLinesOfAValueStandUnderTheFirst)
{
    std::ostringstream out;
    OvDump dump("OvThing", out, 1);
    // The final newline of the value starts no extra line. At indent 1 the class line has four
    // blanks and its members five.
    dump.entry("m_x", "one\ntwo\n");
    dump.entry("m_y", "");
    dump.flush();
    EXPECT_EQ("    OvThing\n"
              "     x: one\n"
              "        two\n"
              "     y: \n",
              out.str());
}

TEST(DebugDump, SectionsFlushFirstAndNameTheMember)
{
    std::ostringstream out;
    {
        OvDump dump("OvDerived", out, 0);
        dump.entry("impl->m_value", "7");
        dump.section("Base Class");
        // The temporary is destroyed at the end of this statement, so the nested text is in the
        // stream before the next section begins.
        OvDump(std::string("OvBase"), dump.get_stream(), dump.get_indent() + 1).entry("m_b", "1");
        dump.section("m_rows", 0);
        dump.entry("m_after", "x");
    }
    EXPECT_EQ("OvDerived\n"
              " value: 7\n"
              " Base Class\n"
              "    OvBase\n"
              "     b: 1\n"
              " rows[0]\n"
              " after: x\n",
              out.str());
}

TEST(DebugDump, WriterDumpsItsOwnQueue)
{
    std::ostringstream sink;
    OvDump dump("OvThing", sink, 2);
    dump.entry("m_a", "1");
    std::ostringstream out;
    // The queued entry shows up here because nothing has flushed it to the sink yet.
    out << dump;
    EXPECT_EQ("OvDump\n name:   OvThing\n indent: 2\n entry: a:1\n", out.str());
    OvDump copy(dump);
    EXPECT_TRUE(copy == dump);
    copy.entry("m_b", "2");
    EXPECT_FALSE(copy == dump);
    copy = dump; // the queue is copied, the stream stays
    EXPECT_TRUE(copy == dump);
}
