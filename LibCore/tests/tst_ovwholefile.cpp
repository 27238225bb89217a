/*
 * Checks a reader that takes a whole file into memory when it is constructed and then hands out
 * its text. Each test writes files into a temporary directory of its own, opens one and compares
 * the text with what was written. The later tests change the file while the reader still exists,
 * by appending, renaming another over it or cutting it short, and expect the first text to remain.
 */
#include "ovwholefile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using namespace Orvalin;

namespace {

class WholeFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const std::string& name) const
    {
        return m_dir.path().toStdString() + "/" + name;
    }

    std::string write(const std::string& name, const std::string& content,
                      std::ios::openmode mode = std::ios::trunc) const
    {
        // The unnamed stream is closed at the end of this statement, so the content is in the file
        // before the path is returned. The default mode empties an existing file first.
        std::ofstream(path(name), std::ios::binary | std::ios::out | mode) << content;
        return path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(WholeFile, TextIsTheFileByteForByte)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // The text with a NUL needs its length, 6, or it would end at the NUL. The large sizes are no
    // multiples of a page, so the last page is only partly filled.
    const Case cases[] = {
        {"one line", "OvDatabase:7685\n"},
        {"no line feed at the end", "a\nb"},
        {"CR and NUL kept", std::string("a\r\n\0b\n", 6)},
        {"more than a page", std::string(3 * 4096 + 17, 'x') + "\n"},
        {"more than a large page", std::string(2 * 1024 * 1024 + 5, 'y') + "\nend"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OvWholeFile file(write("file", c.content));
        EXPECT_TRUE(file.is_open());
        EXPECT_EQ(c.content, file.text());
    }
}

TEST_F(WholeFile, WhatCannotBeReadIsNotOpen)
{
    // The second path is a directory, which exists but has no text to read.
    const std::string paths[] = {path("missing"), m_dir.path().toStdString()};
    for (const std::string& name : paths) {
        SCOPED_TRACE(name);
        const OvWholeFile file(name);
        EXPECT_FALSE(file.is_open());
        EXPECT_TRUE(file.text().empty());
    }
}

// The files the reader is made for are appended to or replaced by a rename while it may hold
// them.
TEST_F(WholeFile, TextStaysAsItWasWhenTheFileIsAppendedToOrReplaced)
{
    const std::string first = "first text\n";
    const std::string name = write("file", first);
    const OvWholeFile file(name);
    ASSERT_TRUE(file.is_open());
    write("file", "appended\n", std::ios::app);
    EXPECT_EQ(first, file.text());
    // The rename gives the name to another file; the reader keeps the old text, while a new reader
    // on the same name gets the new one.
    ASSERT_EQ(0, std::rename(write("new", "replacing text\n").c_str(), name.c_str()));
    EXPECT_EQ(first, file.text());
    EXPECT_EQ("replacing text\n", OvWholeFile(name).text());
}

// Another program may cut a file short where it stands: the text read stays whole, and reading
// it does not end the program.
TEST_F(WholeFile, TextStaysAsItWasWhenTheFileIsCutShortInPlace)
{
    const std::string content = std::string(5 * 4096, 'x') + "\nlast line";
    const std::string name = write("file", content);
    const OvWholeFile file(name);
    ASSERT_TRUE(file.is_open());
    // This empties the same file in place, from 20490 bytes to 6. Reading a memory mapping of it
    // past the new end would stop the program with a signal.
    write("file", "short\n");
    EXPECT_EQ(content, file.text());
}

} // namespace
