#include "ovtestfaults.h"
#include "ovtestfinancefile.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr std::uint32_t kSeed = 54; // every run tries the same files
constexpr size_t kCutStride = 8;    // lines between two places where the file is cut
constexpr size_t kDropStride = 3;   // lines between two left out of a sampled block
constexpr int kByteFlips = 60;      // files with one byte changed at random
constexpr int kLongDigits = 400;    // an amount far beyond what a double holds
// Where a date's fields stand in its text (seconds, minutes, hours, day, month, year, zone).
constexpr size_t kDateLength = 21;
constexpr size_t kDateHour = 4;
constexpr size_t kDateMonth = 8;
constexpr size_t kDateYear = 10;
constexpr size_t kDateYearLength = 5;

struct Mutant {
    std::string what;
    std::string bytes;
    // A record's value put in, as its line, which a file that opens holds so; most put none in.
    std::string entry = {};
};

// The lines of the text, each with its line end.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        text += lines[i];
    return text;
}

// The text with line i replaced.
std::string with_line(const std::vector<std::string>& lines, size_t i, const std::string& line)
{
    return joined(lines, 0, i) + line + joined(lines, i + 1, lines.size());
}

// A top-level block: its lines from the container's tag line to the closing one, its class.
struct Block {
    size_t from;
    size_t to; // past the closing line
    std::string className;
};

std::vector<Block> blocks_of(const std::vector<std::string>& lines)
{
    std::vector<Block> blocks;
    for (size_t start = 1; start < lines.size(); ++start) {
        if (lines[start][0] != '{' || lines[start - 1][0] != '@')
            continue;
        int depth = 0;
        size_t end = start;
        for (; end < lines.size(); ++end) {
            depth += lines[end][0] == '{' ? 1 : lines[end][0] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        blocks.push_back({start - 1, end + 1, lines[start].substr(1, lines[start].size() - 2)});
        start = end;
    }
    return blocks;
}

// The header and the first block of each class: the lines whose values are each replaced.
std::vector<size_t> sampled_lines(const std::vector<std::string>& lines,
                                  const std::vector<Block>& blocks)
{
    std::vector<size_t> sampled;
    for (size_t i = 0; i < lines.size() && (blocks.empty() || i < blocks[0].from); ++i)
        sampled.push_back(i);
    std::set<std::string> classes;
    for (const Block& block : blocks)
        if (classes.insert(block.className).second)
            for (size_t i = block.from; i < block.to; ++i)
                sampled.push_back(i);
    return sampled;
}

// The file cut after a line and inside it, every few lines; lines of the sampled blocks left
// out; every block doubled.
void add_cuts(const std::vector<std::string>& lines, const std::vector<Block>& blocks,
              const std::vector<size_t>& sampled, std::vector<Mutant>& out)
{
    for (size_t i = 0; i < lines.size(); i += kCutStride) {
        out.push_back({"cut after line " + std::to_string(i + 1), joined(lines, 0, i + 1)});
        out.push_back({"cut inside line " + std::to_string(i + 1),
                       joined(lines, 0, i) + lines[i].substr(0, lines[i].size() / 2)});
    }
    for (size_t n = 0; n < sampled.size(); n += kDropStride)
        out.push_back({"line " + std::to_string(sampled[n] + 1) + " left out",
                       with_line(lines, sampled[n], std::string())});
    for (const Block& block : blocks)
        out.push_back({"block at line " + std::to_string(block.from + 1) + " doubled",
                       joined(lines, 0, block.to) + joined(lines, block.from, block.to) +
                           joined(lines, block.to, lines.size())});
}

// The values a damaged or hostile file may hold in place of an entry's own, by what the entry
// holds: an amount, a date, an id or count, a state letter, a text.
std::vector<std::string> hostile_values(const std::string& tag, const std::string& value)
{
    static const std::regex kInteger("-?[0-9]+");
    static const std::regex kDate("[0-9]{21}");
    if (tag == "am")
        return {"1e308",
                "-1e308",
                "1e309",
                "nan",
                "inf",
                "-inf",
                "1e-400",
                std::string(kLongDigits, '9'),
                "-" + std::string(kLongDigits, '1') + ".25"};
    if (std::regex_match(value, kDate)) {
        static_assert(kDateYear + kDateYearLength < kDateLength);
        const auto field = [&value](size_t at, const std::string& digits) {
            return value.substr(0, at) + digits + value.substr(at + digits.size());
        };
        return {field(kDateYear, "10000"), field(kDateYear, "99999"), field(kDateMonth, "12"),
                field(kDateHour, "24")};
    }
    if (std::regex_match(value, kInteger))
        return {"2147483647", "2147483648"};
    if (value.size() == 1 && std::isupper(static_cast<unsigned char>(value[0]))) {
        std::vector<std::string> states;
        for (const char* state : {"N", "D", "X"})
            if (value != state)
                states.push_back(state);
        return states;
    }
    return {""};
}

// Each entry line ("!tag!value") of the sampled lines with each hostile value.
void add_values(const std::vector<std::string>& lines, const std::vector<Block>& blocks,
                const std::vector<size_t>& sampled, std::vector<Mutant>& out)
{
    // The values of the finance records, which a file that opens must hold as written: all but
    // a state letter (which may make the record a tombstone) and a flag (any number sets it).
    const std::set<std::string> recordClasses = {Account::kName, Budget::kName, Transaction::kName};
    const std::set<std::string> lenient = {"S", "E", "isClosed"};
    std::vector<bool> ofRecord(lines.size(), false);
    for (const Block& block : blocks)
        if (recordClasses.count(block.className))
            std::fill(ofRecord.begin() + block.from, ofRecord.begin() + block.to, true);
    for (const size_t i : sampled) {
        const std::string& line = lines[i];
        const size_t second = line[0] == '!' ? line.find('!', 1) : std::string::npos;
        if (second == std::string::npos || line.back() != '\n')
            continue;
        const std::string fullTag = line.substr(1, second - 1);
        const size_t plus = fullTag.find('+');
        const std::string tag = plus == std::string::npos ? fullTag : fullTag.substr(plus + 1);
        const std::string value = line.substr(second + 1, line.size() - second - 2);
        // An amount not in the writer's form ("1e308", "nan") is read by the number it starts
        // with, or as 0, and a date field past its range (month 12, hour 24) carries into the
        // next one, as the readers always have: only a value the writer could have written, or
        // a year past the file's years, must stand as written or be refused.
        static const std::regex kWrittenAmount("-?[0-9]+(\\.[0-9]+)?");
        static const std::regex kDate("[0-9]{21}");
        const bool date = std::regex_match(value, kDate);
        for (const std::string& hostile : hostile_values(tag, value)) {
            const bool carried = date && hostile.compare(kDateYear, kDateYearLength, value,
                                                         kDateYear, kDateYearLength) == 0;
            const bool kept = ofRecord[i] && lenient.count(tag) == 0 && !carried &&
                              (tag != "am" || std::regex_match(hostile, kWrittenAmount));
            const std::string entry = line.substr(0, second + 1) + hostile + "\n";
            out.push_back({"line " + std::to_string(i + 1) + " " + line.substr(0, second + 1) +
                               hostile.substr(0, 24),
                           with_line(lines, i, entry), kept ? entry : std::string()});
        }
    }
}

// A record made the child of an account (an id a parent entry may hold), and that account
// made a tombstone: alone and together.
void add_parents(const std::vector<std::string>& lines, const std::vector<Block>& blocks,
                 std::vector<Mutant>& out)
{
    const auto entry_of = [&lines](const Block& block, const std::string& tag) {
        for (size_t i = block.from; i < block.to; ++i)
            if (lines[i].rfind(tag, 0) == 0)
                return i;
        return lines.size();
    };
    const auto first = [&blocks](const char* className) {
        return std::find_if(blocks.begin(), blocks.end(),
                            [className](const Block& b) { return b.className == className; });
    };
    const auto account = first("Account");
    const auto transaction = first("Transaction");
    if (account == blocks.end() || transaction == blocks.end())
        return;
    const size_t idLine = entry_of(*account, "!D+I!");
    const size_t stateLine = entry_of(*account, "!D+S!");
    const size_t parentLine = entry_of(*transaction, "!D+P!");
    ASSERT_TRUE(idLine < lines.size() && stateLine < lines.size() && parentLine < lines.size());
    const std::string id = lines[idLine].substr(5);
    std::vector<std::string> childOf = lines;
    childOf[parentLine] = "!D+P!" + id;
    std::vector<std::string> tombstone = lines;
    tombstone[stateLine] = "!D+S!D\n";
    std::vector<std::string> both = childOf;
    both[stateLine] = tombstone[stateLine];
    out.push_back({"transaction made a child of an account", joined(childOf, 0, childOf.size())});
    out.push_back({"account made a tombstone", joined(tombstone, 0, tombstone.size())});
    out.push_back({"account made a tombstone, its child live", joined(both, 0, both.size())});
}

// Bytes flipped, set to nothing or to the file's own syntax, at random places.
void add_byte_flips(const std::string& text, std::vector<Mutant>& out)
{
    std::mt19937 random(kSeed);
    const char syntax[] = {'\0', '\n', '{', '}', '!', '@', '\xff'};
    for (int n = 0; n < kByteFlips; ++n) {
        const size_t at = random() % text.size();
        std::string bytes = text;
        const std::uint32_t pick = random() % (8 + sizeof syntax);
        bytes[at] = pick < 8 ? static_cast<char>(bytes[at] ^ (1 << pick)) : syntax[pick - 8];
        out.push_back(
            {"byte " + std::to_string(at) + " changed (" + std::to_string(pick) + ")", bytes});
    }
}

std::vector<Mutant> mutants_of(const std::string& text)
{
    const std::vector<std::string> lines = lines_of(text);
    const std::vector<Block> blocks = blocks_of(lines);
    const std::vector<size_t> sampled = sampled_lines(lines, blocks);
    std::vector<Mutant> mutants;
    add_cuts(lines, blocks, sampled, mutants);
    add_values(lines, blocks, sampled, mutants);
    add_parents(lines, blocks, mutants);
    add_byte_flips(text, mutants);
    return mutants;
}

class FinanceFileFuzz : public FinanceFilesFixture
{
protected:
    // Opens the mutant as the program does: a refusal is a registered error and leaves the
    // directory as it was; an open saves, and the saved file reopens holding the same records,
    // among them a record's value put in, as it stands in the file.
    // Answers the fault found, empty when none.
    std::string try_mutant(const Mutant& mutant, int n)
    {
        const std::string dir = m_cases.path().toStdString() + "/case" + std::to_string(n);
        QDir().mkpath(QString::fromStdString(dir));
        const std::string file = dir + "/a.ovf";
        ov_test_write_file(file, mutant.bytes);
        m_echo.str("");
        m_error->clear();
        FinanceDB db;
        const int rc = ov_test_open_as_program(db, file);
        if (ov_err_is_error(rc)) {
            const int code = OvErrDetails::value_code(rc);
            if (code <= OvErrC_okHandled || !m_error->get_error_code(code) ||
                m_error->get_details(OvErrAspect_Details).empty())
                return "refused without a registered error";
            if (files_in(dir) != std::map<std::string, std::string>{{"a.ovf", mutant.bytes}})
                return "refused, but the files changed";
            return std::string();
        }
        const std::vector<std::string> opened = ov_test_live_texts(db);
        if (ov_err_is_error(db.save()))
            return "opened, but the save failed";
        if (ov_err_is_error(db.close()))
            return "saved, but the close failed";
        FinanceDB reopened;
        if (ov_err_is_error(ov_test_open_as_program(reopened, file)))
            return "saved, but the saved file does not open";
        if (ov_test_live_texts(reopened) != opened)
            return "saved, but the reopened file holds other records";
        if (!mutant.entry.empty() &&
            std::none_of(opened.begin(), opened.end(), [&mutant](const std::string& text) {
                return text.find("\n" + mutant.entry) != std::string::npos;
            })) {
            m_echo << "No record holds " << mutant.entry;
            return "opened, but a value reads as another, in silence";
        }
        if (ov_err_is_error(reopened.close()))
            return "reopened, but the close failed";
        return std::string();
    }

    void SetUp() override
    {
        FinanceFilesFixture::SetUp();
        ASSERT_TRUE(m_cases.isValid());
    }

    static std::map<std::string, std::string> files_in(const std::string& dir)
    {
        std::map<std::string, std::string> files;
        const QDir in(QString::fromStdString(dir));
        for (const QString& name : in.entryList(QDir::Files | QDir::Hidden))
            files[name.toStdString()] = ov_test_read_file(in.filePath(name).toStdString());
        return files;
    }

    QTemporaryDir m_cases{ov_test_memory_dir_template()};
};

TEST_F(FinanceFileFuzz, MutatedFileOpensSavesAndReopensEqualOrIsRefusedUnchanged)
{
    ASSERT_NO_FATAL_FAILURE(make_finance_file(m_file));
    const std::vector<Mutant> mutants = mutants_of(ov_test_read_file(m_file));
    RecordProperty("files", static_cast<int>(mutants.size()));
    OvTestFaults faults;
    int n = 0;
    for (const Mutant& mutant : mutants) {
        const std::string fault = try_mutant(mutant, ++n);
        if (!fault.empty())
            faults.add(fault, mutant.what, m_echo.str());
    }
    faults.report();
}

} // namespace

} // namespace Orvalin
