/*
 * Edits the text of written transactions, reads each result by two routes and demands equal
 * outcomes, then tests the comparison made from a block's values and the bytes the writer gives.
 * Texts start from written(), are altered by replaced() and go to read_new() or read_entries().
 * Both end in finish(), which gathers what the reading left in shared places and empties the echo.
 * The order of calls therefore matters: one reading has to be finished before the next starts, and
 * known_form() expects an empty echo.
 */
#include "ovtestfinance.h"
#include "ovvariable.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

namespace Orvalin {
namespace {

// A transaction's block read where a file's reading reads it (a new object from the text, which
// takes the form the writer gives straight from the lines) and through the reading of its entries
// (a block read into an existing object) gives the same state and the same errors, whatever the
// block holds; the straight reading takes the writer's form and leaves everything else alone.
class TransactionRead : public FinanceFixture
{
protected:
    // What a reading leaves: its answer, the first line of its error, the value it refused,
    // and the transaction (null where none was made).
    struct Outcome {
        int rc = OvErrC_ok;
        std::string error;
        std::string refusedTag;
        std::string refusedText;
        std::unique_ptr<Transaction> read;
    };

    void SetUp() override
    {
        FinanceFixture::SetUp();
        return_on_all();
    }

    // Takes the message and the refused value out of the places the readings share, before another
    // reading can overwrite them. The echo is emptied last, after latest_message() has been asked,
    // so that the output of one case cannot fail the empty-echo check in known_form() for a later
    // case.
    Outcome finish(int rc, std::unique_ptr<Transaction> read)
    {
        Outcome outcome;
        outcome.rc = rc;
        // The message is fetched for a failed reading and otherwise stays empty, so two successful
        // readings compare equal in this field.
        if (ov_err_is_error(rc))
            outcome.error = latest_message();
        // Asked after a success too, so expect_same() can compare the refused values of readings
        // that return no error.
        OvObject::take_refused_value(outcome.refusedTag, outcome.refusedText);
        outcome.read = std::move(read);
        m_echo.str(std::string());
        return outcome;
    }
    Outcome read_new(const std::string& text)
    {
        OvObject* made = nullptr;
        const int rc = OvObject::create_from_text(text, &made);
        // Holds the object under its base type first, so that one of another class is deleted here
        // and the outcome gets null. Once the cast succeeds, two smart pointers own the same
        // object, and release() must follow or it would be deleted twice.
        std::unique_ptr<OvObject> owned(made);
        std::unique_ptr<Transaction> read(dynamic_cast<Transaction*>(made));
        if (read)
            owned.release();
        return finish(rc, std::move(read));
    }
    Outcome read_entries(const std::string& text)
    {
        // The object exists before the reading starts, so this outcome carries a transaction even
        // after an error, while read_new() can leave null.
        auto read = std::make_unique<Transaction>();
        const int rc = read->read_from_string(text);
        return finish(rc, std::move(read));
    }

    // The order of the arguments matters: a may lack a transaction, but b must hold one after a
    // success, since it is dereferenced without a check. Callers pass the outcome of read_new()
    // first and that of read_entries() second.
    static void expect_same(const Outcome& a, const Outcome& b)
    {
        // A failed ASSERT leaves this function, not the calling test. The codes themselves are
        // compared for errors alone; two different codes that both count as no error would pass.
        ASSERT_EQ(ov_err_is_error(a.rc), ov_err_is_error(b.rc)) << a.error << b.error;
        EXPECT_EQ(a.error, b.error);
        EXPECT_EQ(a.refusedTag, b.refusedTag);
        EXPECT_EQ(a.refusedText, b.refusedText);
        if (ov_err_is_error(a.rc)) {
            EXPECT_EQ(a.rc, b.rc);
            return;
        }
        // A text without a block makes no object, where the other reading keeps its own.
        if (!a.read)
            return;
        expect_same_state(*a.read, *b.read);
    }
    // Asks operator==, the written text and the getters separately, so that a difference one of
    // them does not cover can still show through another. EXPECT lets a single run report every
    // difference.
    static void expect_same_state(const Transaction& a, const Transaction& b)
    {
        EXPECT_TRUE(a == b);
        std::string textA;
        std::string textB;
        a.to_string(textA);
        b.to_string(textB);
        EXPECT_EQ(textA, textB);
        EXPECT_EQ(a.get_id(), b.get_id());
        EXPECT_EQ(a.get_parent_id(), b.get_parent_id());
        EXPECT_EQ(a.get_spec_id(), b.get_spec_id());
        EXPECT_EQ(a.get_object_serialised(), b.get_object_serialised());
        EXPECT_EQ(a.get_trigger_update_vars(), b.get_trigger_update_vars());
        EXPECT_EQ(a.read_entry_count(), b.read_entry_count());
    }

    // Whether the straight reading takes the block, and what it leaves when it does not: the
    // text where it stood, the transaction new and nothing raised.
    bool known_form(const std::string& text, Transaction& probe)
    {
        // probe must come in new, as a refusal is checked by comparing it with a default
        // Transaction. The class line is consumed here because read_known_form() starts at the
        // line after it.
        OvSrlText in(text);
        std::string_view classLine;
        EXPECT_TRUE(in.read_line(classLine));
        const size_t start = in.position();
        const bool known = probe.read_known_form(in);
        // After a success the position must be just past the closing line: find() gives the index
        // of the brace, and 2 steps over it and its line end. The first such pair after the class
        // line is taken, so a known case needs a text in which no value ends in a closing brace.
        if (known)
            EXPECT_EQ(in.position(), text.find("}\n", start) + 2);
        else {
            EXPECT_EQ(in.position(), start);
            expect_same_state(probe, Transaction());
        }
        EXPECT_EQ(m_echo.str(), "");
        return known;
    }

    static OvDate when() { return OvDate(2021, 3, 14, 9, 26, 53, 0); }
    // written() puts when() in the time entry, so "!tm!" plus this text can be searched for and
    // replaced in a block without spelling out the digits.
    static std::string stored(const OvDate& date)
    {
        std::string text;
        ov_srl_format(text, date);
        return text;
    }

    // A written block of a transaction with every member set.
    static std::string written(bool cleared)
    {
        // The values set here are also the search keys of the cases: "!fa!3", "!ta!4", "!fb!8",
        // "!D+I!20" and others must be found in the text by replaced(). Changing a value here
        // means changing the cases that look for it.
        Transaction t(Transaction::Expense);
        t.set_description("Groceries for the week");
        t.set_organisation("Market");
        t.set_time(when());
        t.set_amount(-1234.56);
        t.set_from_account(3);
        t.set_to_account(4);
        t.set_from_budget(8);
        t.set_to_budget(9);
        // The ids must be ones given to a side above, 3 as the from account and 9 as the to
        // budget, because set_state() changes no state for an id that no side holds.
        if (cleared) {
            t.set_state(3, Transaction::Cleared, false);
            t.set_state(9, Transaction::Locked, true);
        }
        t.set_id(20);
        std::string text;
        t.to_string(text);
        return text;
    }
    // The text with its first "from" replaced by "to".
    static std::string replaced(std::string text, const std::string& from, const std::string& to)
    {
        // Changes the first match alone, so the search text should carry its tag: "3" by itself
        // could hit another number, "!fa!3" hits the from account. A text that is not found fails
        // the test and comes back unchanged. EXPECT is used because ASSERT cannot leave a function
        // that returns a value.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }
};

// Each block is read three times: by the straight reading alone into probe, into a new object, and
// into an existing one. The known flag tells whether the straight reading takes the form, not
// whether the block is good; the two full readings must agree either way, errors included.
TEST_F(TransactionRead, EveryBlockReadsAsItsEntriesRead)
{
    const std::string plain = written(false);
    const std::string cleared = written(true);
    // No side of the plain block has been cleared, so its clear times stand as this text, which
    // the "!fromTime!" and "!toBTime!" cases search for.
    const std::string never = stored(OvDate::max_date());
    const std::string time = "!tm!" + stored(when());
    struct Case {
        const char* what;
        std::string text;
        bool known;
    };
    // Several cases sit on either side of a limit. An amount of 9999999999999.99 is taken and
    // 10000000000000.00 is not. An account id of -999999999 is taken, but 1234567890 goes to the
    // entries for its ten digits, although it is below the largest int, 2147483647. The stored id
    // is stricter with negative numbers: -2 already goes to the entries.
    const Case kCases[] = {
        {"typical", plain, true},
        {"cleared and locked sides", cleared, true},
        {"a new transaction",
         [] {
             std::string text;
             Transaction().to_string(text);
             return text;
         }(),
         true},
        {"no description", replaced(plain, "!de!Groceries for the week\n", "!de!\n"), true},
        {"no organisation", replaced(plain, "!or!Market\n", "!or!\n"), true},
        {"undated", replaced(plain, time, "!tm!" + never), true},
        {"blanks kept in a text", replaced(plain, "!de!Groceries", "!de!  Groceries "), true},
        {"a '!' in a text", replaced(plain, "!or!Market", "!or!Market!Hall"), true},
        {"zero amount", replaced(plain, "!am!-1234.56", "!am!0.00"), true},
        {"amount below the limit", replaced(plain, "!am!-1234.56", "!am!9999999999999.99"), true},
        {"amount of more decimals", replaced(plain, "!am!-1234.56", "!am!12.345"), true},
        {"amount without digits", replaced(plain, "!am!-1234.56", "!am!"), true},
        {"blank before an amount", replaced(plain, "!am!-1234.56", "!am! -1234.56"), true},
        {"container, member, parent and spec",
         replaced(replaced(replaced(replaced(plain, "!D+C!", "!D+C!T"), "!D+M!", "!D+M!t20"),
                           "!D+P!-1", "!D+P!7"),
                  "!D+O!-1", "!D+O!2"),
         true},
        {"deleted and not expandable",
         replaced(replaced(plain, "!D+S!N", "!D+S!D"), "!D+E!1", "!D+E!0"), true},
        {"a type the writer never gives", replaced(plain, "!ty!69", "!ty!-120"), true},
        {"largest nine-digit ids", replaced(plain, "!fa!3", "!fa!-999999999"), true},
        {"leading zeros", replaced(plain, "!fb!8", "!fb!008"), true},
        // Dates at the edges of the form read straight, and past them.
        {"a time of day past its day", replaced(plain, time, "!tm!000024150002014000000"), true},
        {"a month past its year", replaced(plain, time, "!tm!000012311202014000000"), true},
        {"a day past its month", replaced(plain, time, "!tm!000012300102014000000"), true},
        {"the last second of the years", replaced(plain, time, "!tm!595923301109999000000"), true},
        {"the largest real zone", replaced(plain, time, "!tm!003907150002014086400"), true},
        {"a zone past the real ones", replaced(plain, time, "!tm!003907150002014086401"), true},
        {"the machine's zone", replaced(plain, time, "!tm!003907150002014090000"), true},
        {"a year past the years", replaced(plain, time, "!tm!003907150010000000000"), false},
        {"the last day carried past the years", replaced(plain, time, "!tm!000024301109999000000"),
         false},
        // Long texts are looked through whole.
        {"a long text", replaced(plain, "!de!Groceries", "!de!" + std::string(200, 'g')), true},
        {"a backslash far into a long text",
         replaced(plain, "!de!Groceries", "!de!" + std::string(99, 'g') + "\\n"), false},
        {"a CR far into a long text",
         replaced(plain, "!de!Groceries", "!de!" + std::string(99, 'g') + "\r"), false},
        // Every other form goes to the reading of the entries.

        {"blank after a number", replaced(plain, "!fa!3", "!fa!3 "), false},
        {"sign before a number", replaced(plain, "!fa!3", "!fa!+3"), false},
        {"ten-digit id", replaced(plain, "!fa!3", "!fa!1234567890"), false},
        {"id past an int", replaced(plain, "!fa!3", "!fa!99999999999"), false},
        {"id without digits", replaced(plain, "!ta!4", "!ta!"), false},
        {"stored id below none", replaced(plain, "!D+I!20", "!D+I!-2"), false},
        {"parent id past an int", replaced(plain, "!D+P!-1", "!D+P!2147483648"), false},
        {"largest int as spec id", replaced(plain, "!D+O!-1", "!D+O!2147483647"), false},
        {"flag of 2", replaced(plain, "!D+E!1", "!D+E!2"), false},
        {"no state letter", replaced(plain, "!D+S!N", "!D+S!"), false},
        {"date of letters", replaced(plain, time, "!tm!yesterday"), false},
        {"date past the years",
         replaced(plain, "!fromTime!" + never, "!fromTime!000000000010000000000"), false},
        {"date without digits", replaced(plain, "!toBTime!" + never, "!toBTime!"), false},
        {"date with a trailing letter", replaced(plain, time, time + "x"), true},
        {"amount past the limit", replaced(plain, "!am!-1234.56", "!am!10000000000000.00"), false},
        {"amount of letters", replaced(plain, "!am!-1234.56", "!am!lots"), true},
        {"unknown entry", replaced(plain, "!ty!69\n", "!ty!69\n!zz!kept\n"), false},
        {"unknown entry first", replaced(plain, "!de!", "!zz!kept\n!de!"), false},
        {"plain line", replaced(plain, "!ty!69\n", "!ty!69\njust words\n"), false},
        {"a tag twice", replaced(plain, "!or!Market\n", "!or!Market\n!or!Again\n"), false},
        {"entries in another order", replaced(plain, "!fa!3\n!ta!4\n", "!ta!4\n!fa!3\n"), false},
        {"an entry missing", replaced(plain, "!ts!0\n", ""), false},
        {"a tag that only begins as one", replaced(plain, "!fa!3", "!fax!3"), false},
        {"a tag cut short", replaced(plain, "!fromTime!", "!from!"), false},
        {"a prefix of another part", replaced(plain, "!D+I!20", "!E+I!20"), false},
        {"a line without its value mark", replaced(plain, "!ty!69", "!ty"), false},
        {"escaped text", replaced(plain, "!de!Groceries", "!de!Line\\nbreak"), false},
        {"CR line ends",
         replaced(replaced(plain, "!de!Groceries for the week\n", "!de!Groceries for the week\r\n"),
                  "!ty!69\n", "!ty!69\r\n"),
         false},
        {"stored variable", replaced(plain, "!D+O!-1\n", "!D+O!-1\n!D+V!note#1 kept\n"), false},
        {"bad stored variable", replaced(plain, "!D+O!-1\n", "!D+O!-1\n!D+V!broken\n"), false},
        {"member child", replaced(plain, "!D+O!-1\n", "!D+O!-1\n@D+MC\n{OvDBObject\n!I!5\n}\n"),
         false},
        {"closing line with more", replaced(plain, "}\n", "}more\n"), false},
        {"no closing line", replaced(plain, "}\n", ""), false},
        {"cut inside a line", plain.substr(0, plain.find("!ty!") + 3), false},
        {"cut after the class line", "{Transaction\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Transaction probe;
        EXPECT_EQ(known_form(c.text, probe), c.known);
        const Outcome straight = read_new(c.text);
        const Outcome entries = read_entries(c.text);
        expect_same(straight, entries);
        // Ties the first reading to the second: a block the straight reading takes has to fill
        // probe just as creating an object from the whole text does. The pointer is tested because
        // a failed creation leaves it null.
        if (c.known && straight.read)
            expect_same_state(probe, *straight.read);
    }
}

// A save's check asks the known form whether a transaction held stores what a block read back
// holds, in place of making the block's transaction and comparing: for every pair of held
// transaction and block it answers what the comparison answers, and a block the same as the
// held one's text, or of values written otherwise, is found the same.
TEST_F(TransactionRead, KnownFormStoresSameExactlyWhereTheReadTransactionIsStoredEqual)
{
    const std::string plain = written(false);
    const std::string time = "!tm!" + stored(when());
    // The 18 texts serve both as held transaction and as block, which makes 324 pairs. Most differ
    // from plain in a single member, so a stores_same() that skipped that member could be caught
    // disagreeing with is_stored_equal(). Some differences are kept small, such as "Markets"
    // against "Market" and -1234.57 against -1234.56.
    const std::string texts[] = {
        plain,
        written(true),
        [] {
            std::string text;
            Transaction().to_string(text);
            return text;
        }(),
        replaced(plain, "!de!Groceries for the week\n", "!de!\n"),
        replaced(plain, "!or!Market\n", "!or!Markets\n"),
        replaced(plain, time, "!tm!" + stored(OvDate::max_date())),
        replaced(plain, time, "!tm!003907150002014086400"),
        replaced(plain, "!am!-1234.56", "!am!-1234.57"),
        replaced(plain, "!fa!3", "!fa!5"),
        replaced(plain, "!fb!8", "!fb!008"), // the same value written otherwise
        replaced(plain, "!ty!69", "!ty!-120"),
        replaced(plain, "!D+I!20", "!D+I!21"),
        replaced(plain, "!D+C!", "!D+C!T"),
        replaced(plain, "!D+M!", "!D+M!t20"),
        replaced(plain, "!D+P!-1", "!D+P!7"),
        replaced(plain, "!D+O!-1", "!D+O!2"),
        replaced(plain, "!D+S!N", "!D+S!D"),
        replaced(plain, "!D+E!1", "!D+E!0"),
    };
    // The pointer serves twice: its methods are called below, and read_known_entry() must return
    // this same object, which shows that the block was recognised as having the transaction's
    // known form.
    const auto* form = dynamic_cast<const OvDBKnownForm*>(&Transaction::known_form());
    ASSERT_NE(form, nullptr);
    for (const std::string& heldText : texts) {
        const Outcome held = read_new(heldText);
        ASSERT_TRUE(held.read) << heldText;
        for (const std::string& blockText : texts) {
            SCOPED_TRACE("held\n" + heldText + "block\n" + blockText);
            // The line "@O:" in front makes the block an entry with the tag "O:", the one
            // read_known_entry() is asked for.
            const std::string entryText = "@O:\n" + blockText;
            OvSrlEntryView entry;
            size_t length = 0;
            OvKnownForm::Room room;
            ASSERT_EQ(OvObject::read_known_entry(entryText, "O:", entry, length, room), form);
            // Builds a real transaction from the values in room. The same room is used again for
            // stored_id() and stores_same() below, so make() has to leave its values usable.
            const std::unique_ptr<OvObject> made(form->make(room));
            const auto& block = dynamic_cast<const Transaction&>(*made);
            EXPECT_EQ(form->stored_id(room), block.get_id());
            const bool storedEqual = held.read->is_stored_equal(block);
            EXPECT_EQ(form->stores_same(room, *held.read), storedEqual);
            // Compares addresses, not contents: true where held and block come from the same array
            // element. Agreement alone would also pass if both comparisons answered false
            // everywhere, so here the answer itself must be true.
            if (&heldText == &blockText) {
                EXPECT_TRUE(storedEqual);
            }
        }
    }
    // What a held transaction holds beyond its values makes it differ from every block.
    const auto beyond = [&](const char* what, const std::function<void(Transaction&)>& add) {
        SCOPED_TRACE(what);
        const Outcome held = read_new(plain);
        // Changes the held transaction after its reading while the block stays plain. What is
        // added is then the one difference, and both stores_same() and is_stored_equal() have to
        // answer false because of it.
        add(*held.read);
        // The values read point into the text.
        const std::string entryText = "@O:\n" + plain;
        OvSrlEntryView entry;
        size_t length = 0;
        OvKnownForm::Room room;
        ASSERT_EQ(OvObject::read_known_entry(entryText, "O:", entry, length, room), form);
        EXPECT_FALSE(form->stores_same(room, *held.read));
        const std::unique_ptr<OvObject> made(form->make(room));
        EXPECT_FALSE(held.read->is_stored_equal(dynamic_cast<const Transaction&>(*made)));
    };
    beyond("a variable", [](Transaction& t) { t.add_variable(new OvVariable("Note", "x", true)); });
    beyond("connection data", [](Transaction& t) { t.set_signals_blocked(true); });
    // Reading through the entries keeps the unknown "!zz!kept" with the transaction. The count is
    // checked before use, for without a kept entry the last case would compare two transactions
    // alike in every value.
    const Outcome kept = read_entries(replaced(plain, "!ty!69\n", "!ty!69\n!zz!kept\n"));
    ASSERT_TRUE(kept.read);
    ASSERT_GT(kept.read->read_entry_count(), 0);
    // The assignment has to carry the kept entry along; otherwise the held transaction would still
    // match the plain block and the case would fail.
    beyond("a kept entry", [&kept](Transaction& t) { t = *kept.read; });
}

// Any cut, doubled or changed character of a written block reads by both ways alike.
TEST_F(TransactionRead, DamagedBlocksReadAsTheirEntriesRead)
{
    const std::string text = written(true);
    // Holds the value mark, the closing brace, both line-end characters, the backslash of an
    // escape, a digit, two signs, a blank and a letter, so a change can break the structure of a
    // line as well as its value. Where the text already has that character, the block is read
    // unchanged. With the cut and the doubled text, each position gives twelve texts.
    const char kReplacements[] = {'!', '}', '\n', '\r', '\\', '9', '-', ' ', 'x', '+'};
    for (size_t at = 0; at < text.size(); ++at) {
        SCOPED_TRACE(at);
        // Keeps the characters before this position, so the first pass reads an empty text and the
        // last one lacks just the final line end.
        std::string cut = text.substr(0, at);
        expect_same(read_new(cut), read_entries(cut));
        for (const char c : kReplacements) {
            std::string changed = text;
            changed[at] = c;
            expect_same(read_new(changed), read_entries(changed));
        }
        std::string doubled = text;
        // Inserts the copy in front of the original: at position 1, "{Tr" becomes "{TTr".
        doubled.insert(at, 1, text[at]);
        expect_same(read_new(doubled), read_entries(doubled));
        // Stops at the first position with a failure, so that one cause is not reported again for
        // position after position.
        if (HasFailure())
            return;
    }
}

// The own entries are written as one piece, each line as the entry writer writes it, escapes
// included, and read back as themselves; a stream that fails makes the write fail.
TEST_F(TransactionRead, TextsThatNeedEscapesAreWrittenAsTheEntryWriterWritesThem)
{
    Transaction t(Transaction::Income);
    // The description holds a line end, a backslash, a CR and a control character, which could
    // split or alter its line if written raw. The organisation looks like block syntax instead,
    // with a tag and braces, and must still be read back as a plain value.
    t.set_description("two\nlines\\and\r\x01");
    t.set_organisation("!or!{brace}");
    t.set_to_account(4);
    t.set_state(4, Transaction::Cleared, false);
    t.set_id(9);
    std::string text;
    ASSERT_EQ(t.to_string(text), OvErrC_ok);
    for (const auto& [tag, value] : {std::pair<std::string, std::string>{"de", t.get_description()},
                                     {"or", t.get_organisation()}}) {
        std::ostringstream line;
        ASSERT_EQ(ov_srl_write_value(tag, value, line), OvErrC_ok);
        // The leading line end pins the match to the start of a line. The organisation's value
        // contains its own tag, so a match in the middle of a line would prove little.
        EXPECT_NE(text.find("\n" + line.str()), std::string::npos) << text;
    }
    const Outcome back = read_new(text);
    ASSERT_EQ(back.rc, OvErrC_ok);
    ASSERT_TRUE(back.read);
    EXPECT_TRUE(*back.read == t);
    std::string again;
    back.read->to_string(again);
    EXPECT_EQ(again, text);

    std::ostringstream failed;
    // The stream is bad before the write begins, so no output can succeed, and write() has to
    // notice this and return an error.
    failed.setstate(std::ios::badbit);
    EXPECT_TRUE(ov_err_is_error(t.write(failed)));
    EXPECT_EQ(latest_message(), "Write operation failed.");
}

// The stored-object part goes with the own entries where it has the plain form; in every form
// the block holds after the own entries the bytes the part's own writer gives.
TEST_F(TransactionRead, StoredPartIsWrittenAsItsOwnWriterWritesIt)
{
    const std::string plain = written(true);
    // Each text must already be exactly what the writer gives, since it is compared byte for byte
    // after being read and written again. That is why the child block here lists its entries in
    // full, unlike the short child in the reading test: an entry left out here but added by the
    // writer would break the comparison.
    const std::string kTexts[] = {
        plain,
        [] {
            std::string text;
            Transaction().to_string(text);
            return text;
        }(),
        replaced(replaced(replaced(replaced(plain, "!D+C!", "!D+C!T\\nx!y"), "!D+M!",
                                   "!D+M!two\\nlines\\\\"),
                          "!D+P!-1", "!D+P!7"),
                 "!D+O!-1", "!D+O!2"),
        replaced(replaced(plain, "!D+S!N", "!D+S!D"), "!D+E!1", "!D+E!0"),
        replaced(plain, "!D+O!-1\n", "!D+O!-1\n!D+V!note#1 kept\n"),
        replaced(plain, "!D+O!-1\n",
                 "!D+O!-1\n@D+MC\n{OvDBObject\n!I!5\n!S!N\n!E!1\n!P!-1\n!C!\n!M!\n!O!-1\n}\n"),
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        // The reading of the entries hands back an object in every case, so read.read is used
        // below without a null check.
        const Outcome read = read_entries(text);
        ASSERT_EQ(read.rc, OvErrC_ok);
        std::string again;
        ASSERT_EQ(read.read->to_string(again), OvErrC_ok);
        EXPECT_EQ(again, text);
        std::ostringstream part;
        // The qualified name runs the base class's own writer even where Transaction overrides
        // serialise(). "D" is the prefix seen in tags such as "!D+I!".
        ASSERT_EQ(read.read->OvDBObject::serialise(nullptr, &part, "D"), OvErrC_ok);
        const size_t at = again.find("\n!D+I!");
        ASSERT_NE(at, std::string::npos);
        // The search found the line end before the part, so at + 1 starts at "!D+I!". From there
        // the block must hold the part's bytes and the closing line, with nothing between or after
        // them.
        EXPECT_EQ(again.substr(at + 1), part.str() + "}\n");
    }
}

} // namespace
} // namespace Orvalin
