/*
 * These tests run the transaction dialog as a user would: a scripted step types into named
 * widgets, presses buttons and checks what is shown while TransactionQt::edit or
 * TransactionQt::create waits in its modal call. When the call returns, the test compares its
 * return code, the stored transaction and, for a named database, the committed steps and journal.
 * The fixture gives the tests two accounts, two budgets and one icon holder, and its helpers arm
 * the step before opening the dialog. A step has to end by closing the dialog, with OK or Cancel,
 * or the call under test would not return. Months and days in dates count from zero, so date(2013,
 * 5, 1) is 2 June 2013.
 */
#include "ovtestfinancedialog.h"
#include "transactionqt.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCompleter>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// press_ok arms its driver with this title, so a warning shown under another one is not the one it
// answers.
const QString kTitle = QStringLiteral("Transaction Details");
// These texts are compared whole with the warning shown. They stand in the order in which OK makes
// its checks: details, date missing, date invalid, amount missing, amount invalid, then the two
// sides.
const char* const kNoDetails = "You will need to fill in the transaction details.";
const char* const kNoDate = "You will need to fill in the transaction date.";
const char* const kBadDate = "You will need to fill in a valid transaction date.";
const char* const kNoAmount = "You will need to fill in the transaction amount.";
const char* const kBadAmount = "You will need to fill in a valid transaction amount.";
const char* const kNoSide = "You will need to select account/budget.";

constexpr int kIconSize = 128; // the state icons' own size

// QIcon has no equality of its own, so icons are compared through their pixels: two icons drawn at
// the same size give equal images when they show the same picture.
QImage image_of(const QIcon& icon)
{
    // Asking for the icons' own size avoids scaling, which could blur a difference between two
    // pictures.
    return icon.pixmap(kIconSize, kIconSize).toImage();
}

// Loads through a QIcon and image_of, as the icons under test are drawn, so that both sides of a
// comparison have gone through the same conversion. A path that yields no picture gives a null
// image, which callers must rule out first.
QImage resource_image(const char* path)
{
    QIcon icon;
    icon.addFile(QLatin1String(path));
    return image_of(icon);
}

// The icon of the combo's current entry.
QImage current_icon(QComboBox* combo)
{
    // With no current entry the index is -1 and the combo returns an empty icon, so the image is
    // null.
    return image_of(combo->itemIcon(combo->currentIndex()));
}

// What leaving a field does: the line edit finishes its editing.
void leave(QDialog& dialog, const char* name)
{
    // The signal is emitted directly, so the focus does not move and no window has to be active.
    // The field's text must be typed before this, since the completion reads it. Nothing happens
    // when the dialog has no field of that name.
    if (QLineEdit* field = ov_test_field(dialog, name))
        emit field->editingFinished();
}

// Keeps the ids of the records rather than pointers to them, as ids are what the dialog's combo
// entries carry and what a transaction stores for its sides.
class TransactionDialog : public FinanceDialogFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the first record is added. Tests that list combo entries
        // count on these names and this order: Bank before Card, with later accounts after them.
        FinanceDialogFixture::SetUp();
        m_bank = add_account("Bank")->get_id();
        m_card = add_account("Card")->get_id();
        m_food = add_budget("Food")->get_id();
        m_rent = add_budget("Rent")->get_id();
    }

    // Opens an existing transaction in the fixture's database, or in db when one is given. The
    // result tells how the dialog ended: OvErrC_ok after OK, OvErrC_okCancel after Cancel.
    int edit(int id, const OvTestDialogStep::Step& step, FinanceDB* db = nullptr)
    {
        // The step has to be in place before the call below, which does not return until the
        // dialog has closed, and it stays alive until then.
        OvTestDialogStep on(step);
        return TransactionQt::edit(db ? db : &m_db, id, false, m_icons, nullptr);
    }

    // Opens the dialog on a new transaction with preset sides, where -1 leaves a side without a
    // record. Unlike edit, this returns OvErrC_ok after Cancel too, so tests tell the two endings
    // apart by the transaction count.
    int create(char type, int account, int budget, const OvTestDialogStep::Step& step,
               FinanceDB* db = nullptr)
    {
        OvTestDialogStep on(step);
        return TransactionQt::create(db ? db : &m_db, type, account, budget, m_icons, nullptr);
    }

    // Types the three texts that OK checks. An organisation is optional and is typed apart, by the
    // tests that need one. Sides come from the presets given to create.
    static void fill(QDialog& dialog, const std::string& details, const std::string& date,
                     const std::string& amount)
    {
        ov_test_type(dialog, "detailsField", details);
        ov_test_type(dialog, "dateField", date);
        ov_test_type(dialog, "amountField", amount);
    }

    // Presses OK, expecting the warning (none when empty) and answering it.
    static void press_ok(QDialog& dialog, const std::string& warning = std::string())
    {
        // The driver is armed before the press because the warning is itself modal: the press does
        // not return until it has been answered. With no warning expected the driver stays
        // unarmed.
        OvTestDialogDriver driver;
        if (!warning.empty())
            driver.arm(kTitle, {QStringLiteral("OK")});
        ov_test_press(dialog, "okButton");
        // The first entry is read only when exactly one dialog was seen, since front() on an empty
        // list is undefined.
        if (!warning.empty() && driver.seen().size() == 1) {
            EXPECT_EQ(warning, ov_from_qstring(driver.seen().front().text));
        }
    }

    // A transaction being created is already in the database while its dialog is open, at the last
    // position, so this also finds it from inside a step. The database must hold at least one
    // transaction, or the index would be -1.
    Transaction* last_transaction(FinanceDB* db = nullptr) const
    {
        const FinanceDB& in = db ? *db : m_db;
        return in.get_transaction_at(in.get_transaction_count() - 1);
    }

    // Passed by reference to the dialogs the helpers open, and also the reference for the icon
    // tests.
    QtData m_icons;
    // The ids stay -1 until SetUp; the same value stands for "no record" on a transaction's side
    // and on a blank combo entry.
    int m_bank = -1;
    int m_card = -1;
    int m_food = -1;
    int m_rent = -1;
};

} // namespace

TEST_F(TransactionDialog, IconsMarkClearedAndLockedAndAnythingElseIsBlank)
{
    const QImage cleared = resource_image(":images/128/Clear.png");
    const QImage locked = resource_image(":images/128/Locked.png");
    const QImage blank = resource_image(":images/128/Blank.png");
    // Two null images compare equal, so without these checks a picture that failed to load would
    // let the comparisons below pass.
    ASSERT_FALSE(cleared.isNull());
    ASSERT_FALSE(locked.isNull());
    ASSERT_FALSE(blank.isNull());
    // The pictures must differ from one another, or a holder returning the wrong icon would go
    // unnoticed.
    EXPECT_NE(cleared, locked);
    EXPECT_NE(cleared, blank);
    EXPECT_EQ(cleared, image_of(m_icons.get_icon(Transaction::Cleared)));
    EXPECT_EQ(locked, image_of(m_icons.get_icon(Transaction::Locked)));
    // Zero and a negative number are neither Cleared nor Locked, and both must give the blank
    // picture rather than an empty icon.
    for (int state : {0, -5})
        EXPECT_EQ(blank, image_of(m_icons.get_icon(state))) << state;
}

TEST_F(TransactionDialog, HoldersLoadIconsOfTheirOwnAndDumpTheirClass)
{
    const QtData copy(m_icons);
    // A copied QIcon shares its data and cache key with the original, so different keys show that
    // the copy loaded icons of its own. The next check shows that the pictures are still the same.
    EXPECT_NE(m_icons.get_icon(Transaction::Cleared).cacheKey(),
              copy.get_icon(Transaction::Cleared).cacheKey());
    EXPECT_EQ(image_of(m_icons.get_icon(Transaction::Cleared)),
              image_of(copy.get_icon(Transaction::Cleared)));
    // Equality holds although the icons' cache keys differ, so it must not depend on them.
    EXPECT_TRUE(copy == m_icons);
    std::ostringstream out;
    out << copy;
    EXPECT_EQ("QtData\n Base Class\n", out.str());
}

// Opens twelve dialogs, four types with three states each. The widget names are fixed but their
// contents follow the type: for 'B' the accountCombo lists budgets, and for 'A' the budgetCombo
// lists accounts.
TEST_F(TransactionDialog, LabelsAndEnablingFollowTheTypeAndTheStatesOfItsSides)
{
    struct Case {
        char type;
        const char* accountLabel;
        const char* budgetLabel;
        // Tells which kind of record the first combo holds; secondIsAccount does the same for the
        // second one.
        bool firstIsAccount;
        bool secondIsAccount;
    };
    const Case kCases[] = {
        {'E', "From Account", "From Budget", true, false},
        {'I', "To Account", "To Budget", true, false},
        {'A', "From Account", "To Account", true, true},
        {'B', "From Budget", "To Budget", false, false},
    };
    // Which side is marked as cleared. It is an unscoped enum so that it converts to int for the
    // trace text.
    enum Cleared { None, First, Second };
    for (const Case& c : kCases) {
        for (Cleared cleared : {None, First, Second}) {
            SCOPED_TRACE(std::string(1, c.type) + " cleared " + std::to_string(cleared));
            const int first = c.firstIsAccount ? m_bank : m_food;
            // A transfer needs a second record of the same kind that is not the first: 'A' pairs
            // Bank with Card and 'B' pairs Food with Rent, while 'E' and 'I' pair Bank with Food.
            const int second = c.secondIsAccount ? (c.firstIsAccount ? m_card : m_bank)
                                                 : (c.firstIsAccount ? m_food : m_rent);
            Transaction* t = add_transaction(c.type, 5, first, second, date(2013, 5, 1), "Pay");
            // The side is found by its record's id, which works here because the two sides of each
            // case differ.
            if (cleared != None)
                set_side(t, cleared == First ? first : second, Transaction::Cleared);
            const int rc = edit(t->get_id(), [&](QDialog& dialog) {
                EXPECT_EQ(QLatin1String(c.accountLabel),
                          ov_test_widget<QLabel>(dialog, "accountLabel")->text());
                EXPECT_EQ(QLatin1String(c.budgetLabel),
                          ov_test_widget<QLabel>(dialog, "budgetLabel")->text());
                QComboBox* accountCombo = ov_test_combo(dialog, "accountCombo");
                QComboBox* budgetCombo = ov_test_combo(dialog, "budgetCombo");
                EXPECT_EQ(first, accountCombo->currentData().toInt());
                EXPECT_EQ(second, budgetCombo->currentData().toInt());
                // Clearing a side locks that side's combo and leaves the other open. Date and
                // amount belong to both sides, so either one being cleared disables them, while
                // details and organisation stay editable. With First cleared, for example,
                // accountCombo, dateField and amountField are disabled and budgetCombo is not.
                EXPECT_EQ(cleared != First, accountCombo->isEnabled());
                EXPECT_EQ(cleared != Second, budgetCombo->isEnabled());
                EXPECT_EQ(cleared == None, ov_test_field(dialog, "dateField")->isEnabled());
                EXPECT_EQ(cleared == None, ov_test_field(dialog, "amountField")->isEnabled());
                EXPECT_TRUE(ov_test_field(dialog, "detailsField")->isEnabled());
                EXPECT_TRUE(ov_test_field(dialog, "organisationField")->isEnabled());
                ov_test_press(dialog, "cancelButton");
            });
            EXPECT_EQ(OvErrC_okCancel, rc);
        }
    }
}

TEST_F(TransactionDialog, AnUnknownTypeShowsNoSides)
{
    // 'X' is none of the four types the dialog labels, and both sides are -1.
    Transaction* t = add_transaction('X', 5, -1, -1, date(2013, 5, 1), "Odd");
    edit(t->get_id(), [&](QDialog& dialog) {
        // The labels keep their neutral texts without "From" or "To", and the combos stay empty,
        // without even a blank entry.
        EXPECT_EQ(QStringLiteral("Account"),
                  ov_test_widget<QLabel>(dialog, "accountLabel")->text());
        EXPECT_EQ(QStringLiteral("Budget"), ov_test_widget<QLabel>(dialog, "budgetLabel")->text());
        EXPECT_EQ(0, ov_test_combo(dialog, "accountCombo")->count());
        EXPECT_EQ(0, ov_test_combo(dialog, "budgetCombo")->count());
        ov_test_press(dialog, "cancelButton");
    });
}

TEST_F(TransactionDialog, ClearedAndLockedSidesShowTheirIconOnTheSelectedEntry)
{
    const QImage cleared = image_of(m_icons.get_icon(Transaction::Cleared));
    const QImage locked = image_of(m_icons.get_icon(Transaction::Locked));
    Transaction* t = add_transaction('E', 5, m_bank, m_food, date(2013, 5, 1), "Pay");
    // The two sides get different states, so that an icon taken from the wrong side would show up.
    set_side(t, m_bank, Transaction::Cleared);
    set_side(t, m_food, Transaction::Locked);
    edit(t->get_id(), [&](QDialog& dialog) {
        QComboBox* accounts = ov_test_combo(dialog, "accountCombo");
        QComboBox* budgets = ov_test_combo(dialog, "budgetCombo");
        EXPECT_EQ(cleared, current_icon(accounts));
        EXPECT_EQ(locked, current_icon(budgets));
        // Only the side's own entry is marked.
        for (QComboBox* combo : {accounts, budgets})
            for (int i = 0; i < combo->count(); ++i)
                if (i != combo->currentIndex()) {
                    // A null icon is required here, not the blank picture: the other entries have
                    // no icon set at all.
                    EXPECT_TRUE(combo->itemIcon(i).isNull()) << i;
                }
        ov_test_press(dialog, "cancelButton");
    });

    // With neither side marked, even the selected entry has no icon. Bank and Food were added
    // first, so they are at index 0 of their combos.
    Transaction* fresh = add_transaction('E', 5, m_bank, m_food, date(2013, 5, 1), "Pay");
    edit(fresh->get_id(), [&](QDialog& dialog) {
        EXPECT_TRUE(ov_test_combo(dialog, "accountCombo")->itemIcon(0).isNull());
        EXPECT_TRUE(ov_test_combo(dialog, "budgetCombo")->itemIcon(0).isNull());
        ov_test_press(dialog, "cancelButton");
    });
}

// Each row is a separate create call. A refused row must leave the new transaction with its
// initial values and the dialog open; the single accepted row comes last, so its transaction can
// be inspected after the loop.
TEST_F(TransactionDialog, OkChecksEachFieldInOrderAndWritesNothingUntilAllPass)
{
    // The table below keeps a pointer into this string, so it has to outlive the table.
    const std::string kHugeAmount(400, '9'); // no double holds it
    struct Case {
        const char* details;
        const char* date;
        const char* amount;
        bool account;
        bool budget;
        const char* warning;
    };
    // The first rows have several faults at once and name the warning that must win: with all
    // fields empty it is the one for details. Spaces count as details, but as a date they are
    // filled in and invalid. A comma is accepted in "$1,234.50" and refused in "12,50". An amount
    // of 10000000000000 is too large, and so is -9,999,999,999,999.995, which reaches that size
    // once rounded to two decimals.
    const Case kCases[] = {
        {"", "", "", false, false, kNoDetails},
        {"Lunch", "", "", false, false, kNoDate},
        {"Lunch", "someday soon", "", false, false, kBadDate},
        {"Lunch", "   ", "12", true, true, kBadDate},
        {"Lunch", "25-Dec-2013", "", false, false, kNoAmount},
        {"Lunch", "25-Dec-2013", "12,50", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "1-2", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "(12.50)", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "$", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "-", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "ten", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", kHugeAmount.c_str(), true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "10000000000000", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "-$9,999,999,999,999.995", true, true, kBadAmount},
        {"Lunch", "25-Dec-2013", "12", false, true, kNoSide},
        {"Lunch", "25-Dec-2013", "12", true, false, kNoSide},
        {" ", "  25-Dec-2013 ", " $1,234.50 ", true, true, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.details) + "|" + c.date + "|" + c.amount);
        // Taken before create adds its transaction, so it is also the count that Cancel must
        // restore.
        const int before = m_db.get_transaction_count();
        bool openAfter = false;
        bool untouched = false;
        const int rc =
            create('E', c.account ? m_bank : -1, c.budget ? m_food : -1, [&](QDialog& dialog) {
                fill(dialog, c.details, c.date, c.amount);
                press_ok(dialog, c.warning);
                openAfter = dialog.isVisible();
                // Read after OK was pressed but before create returns: the pointer is to the
                // transaction the dialog is working on.
                const Transaction* t = last_transaction();
                // These are the values a new transaction starts with: no description, zero amount
                // and the maximum date, which stands for no date. One of them changed after a
                // refusal would mean that a field was written before the later checks had passed.
                untouched = t->get_description().empty() && t->get_amount() == 0.0 &&
                            t->get_time().is_max();
                // A refused dialog is still open and would keep create waiting, so it is
                // cancelled. After an accepted OK it has closed already and there is nothing to
                // press.
                if (openAfter)
                    ov_test_press(dialog, "cancelButton");
            });
        // Holds for refused rows as well, since create reports OvErrC_ok after Cancel.
        EXPECT_EQ(OvErrC_ok, rc);
        const bool refused = *c.warning != '\0';
        EXPECT_EQ(refused, openAfter);
        EXPECT_EQ(refused, untouched);
        EXPECT_EQ(refused ? before : before + 1, m_db.get_transaction_count());
    }
    const Transaction* kept = last_transaction();
    // The description is kept exactly as typed, a single space, while the spaces around the date
    // and the amount were dropped.
    EXPECT_EQ(" ", kept->get_description());
    EXPECT_EQ(1234.5, kept->get_amount());
    // A date without a time of day is read as its noon.
    EXPECT_EQ(date(2013, 11, 24, 12), kept->get_time());
    EXPECT_EQ(m_bank, kept->get_from_account());
    EXPECT_EQ(m_food, kept->get_from_budget());
}

TEST_F(TransactionDialog, DisabledDateAndAmountOfAClearedTransactionAreNotChecked)
{
    // A zero amount and the maximum date both show as empty fields, which OK would refuse if the
    // fields were enabled. The cleared side disables them, so the description can still be
    // changed.
    Transaction* t = add_transaction('E', 0, m_bank, m_food, OvDate::max_date(), "Fee");
    set_side(t, m_bank, Transaction::Cleared);
    const int rc = edit(t->get_id(), [&](QDialog& dialog) {
        EXPECT_TRUE(ov_test_field(dialog, "dateField")->text().isEmpty());
        EXPECT_TRUE(ov_test_field(dialog, "amountField")->text().isEmpty());
        ov_test_type(dialog, "detailsField", "Bank fee");
        // No warning is expected, so a dialog that did check the empty fields would fail here.
        press_ok(dialog);
    });
    EXPECT_EQ(OvErrC_ok, rc);
    EXPECT_EQ("Bank fee", t->get_description());
    // The empty date field must not be written back: the time is still the maximum date.
    EXPECT_TRUE(t->get_time().is_max());
}

// Each amount takes two dialogs: one to type and store it, a second to see how the stored number
// is shown.
TEST_F(TransactionDialog, AmountsAreReadAsMoneyAndShownWithTwoDecimals)
{
    struct Case {
        const char* typed;
        double stored;
        const char* shown;
    };
    // A minus sign is read before or after the dollar sign, digits may be absent on one side of
    // the point, and the value is rounded to two decimals before it is stored: 12.345 becomes
    // 12.35. The shown text has no thousands separators and puts the sign after the dollar, as in
    // "$-3.00".
    const Case kCases[] = {
        {"$1,234.50", 1234.5, "$1234.50"},
        {"12.345", 12.35, "$12.35"},
        {"-3", -3, "$-3.00"},
        {".5", 0.5, "$0.50"},
        {"+5", 5, "$5.00"},
        {"$-7.", -7, "$-7.00"},
    };
    // One transaction serves all rows, so each row types over the amount left by the one before.
    Transaction* t = add_transaction('E', 1, m_bank, m_food, date(2013, 5, 1), "Pay");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(OvErrC_ok, edit(t->get_id(), [&](QDialog& dialog) {
                      ov_test_type(dialog, "amountField", c.typed);
                      press_ok(dialog);
                  }));
        // An exact comparison of doubles is right here, because the rounded amount must be the
        // very double that the two-decimal literal gives.
        EXPECT_EQ(c.stored, t->get_amount());
        edit(t->get_id(), [&](QDialog& dialog) {
            EXPECT_EQ(QLatin1String(c.shown), ov_test_field(dialog, "amountField")->text());
            ov_test_press(dialog, "cancelButton");
        });
    }
}

TEST_F(TransactionDialog, OkOnAnUntouchedTransactionKeepsItToTheSecond)
{
    // Without seconds in the shown date, reading it back would move the time.
    settings()->set_date_format("%d-%b-%Y %H:%M");
    // Month 5 and day 1 are 2 June, which the dialog shows as "02-Jun-2013 10:20"; the 33 seconds
    // are not visible in that text.
    const OvDate time(2013, 5, 1, 10, 20, 33, 0);
    // The amount has a third decimal for the same reason as the time has seconds: the field shows
    // two decimals, so writing the shown text back would turn 12.345 into 12.35.
    Transaction* t = add_transaction('A', 12.345, m_bank, m_card, time, "Move", "Self");
    // A full copy, taken before the dialog opens, so that the comparison at the end also covers
    // what the single checks do not name.
    const Transaction before(*t);
    EXPECT_EQ(OvErrC_ok, edit(t->get_id(), [&](QDialog& dialog) {
                  EXPECT_EQ(QStringLiteral("02-Jun-2013 10:20"),
                            ov_test_field(dialog, "dateField")->text());
                  press_ok(dialog);
              }));
    EXPECT_EQ(time, t->get_time());
    EXPECT_EQ(12.345, t->get_amount());
    EXPECT_EQ(m_bank, t->get_from_account());
    EXPECT_EQ(m_card, t->get_to_account());
    EXPECT_TRUE(before == *t);

    // A changed text is read as typed.
    EXPECT_EQ(OvErrC_ok, edit(t->get_id(), [&](QDialog& dialog) {
                  ov_test_type(dialog, "dateField", "03-Jun-2013 10:20");
                  press_ok(dialog);
              }));
    // Once the text differs from what was shown it is parsed, so the seconds that the format
    // leaves out become 0. Day 2 is the third of June.
    EXPECT_EQ(OvDate(2013, 5, 2, 10, 20, 0, 0), t->get_time());
}

TEST_F(TransactionDialog, LeavingTheOrganisationFillsAmountAndSidesFromTheLatestLikeIt)
{
    // Both transactions match the typed details and organisation but differ in amount, account and
    // budget. The June one is expected to win over the January one, so 12.50, Bank and Food must
    // appear, not 9, Card and Rent.
    add_transaction('E', 9, m_card, m_rent, date(2013, 0, 1), "Lunch", "Cafe");
    add_transaction('E', 12.5, m_bank, m_food, date(2013, 5, 1), "Lunch", "Cafe");
    const int rc = create('E', -1, -1, [&](QDialog& dialog) {
        ov_test_type(dialog, "detailsField", "Lunch");
        ov_test_type(dialog, "organisationField", "Cafe");
        // Details and organisation are typed before the field is left, because both are used to
        // find the matching transaction.
        leave(dialog, "organisationField");
        EXPECT_EQ(QStringLiteral("$12.50"), ov_test_field(dialog, "amountField")->text());
        EXPECT_EQ(m_bank, ov_test_combo(dialog, "accountCombo")->currentData().toInt());
        EXPECT_EQ(m_food, ov_test_combo(dialog, "budgetCombo")->currentData().toInt());
        // The match supplied the amount and both sides, so the date is all that is still typed
        // before OK.
        ov_test_type(dialog, "dateField", "25-Dec-2013");
        press_ok(dialog);
    });
    EXPECT_EQ(OvErrC_ok, rc);
    const Transaction* t = last_transaction();
    EXPECT_EQ(12.5, t->get_amount());
    EXPECT_EQ(m_bank, t->get_from_account());
    EXPECT_EQ(m_food, t->get_from_budget());
}

// Leaving the organisation field completes from the transaction, which reads a typed amount or
// date leniently: a mistyped one must stay as typed, for OK to refuse, not come back corrected.
TEST_F(TransactionDialog, LeavingTheOrganisationKeepsAMistypedAmountOrDateForOkToRefuse)
{
    // A matching transaction has to exist: its amount of 12.50 is what a completion could put over
    // the typed text.
    add_transaction('E', 12.5, m_bank, m_food, date(2013, 5, 1), "Lunch", "Cafe");
    // Each row has one mistyped field and one good one, so the expected warning can come from that
    // field alone.
    const struct {
        const char* date;
        const char* amount;
        const char* warning;
    } cases[] = {
        {"25-Dec-2013", "7.x5", kBadAmount},
        {"31/13/2013", "7.50", kBadDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const int count = m_db.get_transaction_count();
        create('E', m_bank, m_food, [&](QDialog& dialog) {
            fill(dialog, "Lunch", c.date, c.amount);
            ov_test_type(dialog, "organisationField", "Cafe");
            leave(dialog, "organisationField");
            // Compared before OK is pressed, so that a text rewritten on leaving the field is
            // caught even if OK would still refuse it.
            EXPECT_EQ(QString::fromLatin1(c.amount), ov_test_field(dialog, "amountField")->text());
            EXPECT_EQ(QString::fromLatin1(c.date), ov_test_field(dialog, "dateField")->text());
            press_ok(dialog, c.warning);
            EXPECT_TRUE(dialog.isVisible());
            ov_test_press(dialog, "cancelButton");
        });
        // Cancelling after the refusal removes the new transaction again.
        EXPECT_EQ(count, m_db.get_transaction_count());
    }
}

// OK by its shortcut leaves the focus in the organisation field, which the closing dialog then
// takes away.
TEST_F(TransactionDialog, TheFieldLeftAsTheDialogClosesCompletesNothing)
{
    // An earlier transaction with the same details and organisation, whose 12.50 would be filled
    // in if the closing dialog triggered a completion.
    add_transaction('E', 12.5, m_bank, m_food, date(2013, 5, 1), "Lunch", "Cafe");
    Transaction* t = add_transaction('E', 3, m_bank, m_food, date(2013, 6, 1), "Lunch", "Cafe");
    const int rc = edit(t->get_id(), [&](QDialog& dialog) {
        // A widget receives the keyboard focus only in the active window, so the dialog is
        // activated first. The assertion then makes sure that the organisation field really holds
        // the focus that closing takes away.
        QApplication::setActiveWindow(&dialog);
        ov_test_field(dialog, "organisationField")->setFocus();
        ASSERT_EQ(ov_test_field(dialog, "organisationField"), QApplication::focusWidget());
        // Zero is the amount that a completion treats as still to be filled, so a late one would
        // replace it with 12.50.
        ov_test_type(dialog, "amountField", "0");
        press_ok(dialog);
    });
    EXPECT_EQ(OvErrC_ok, rc);
    EXPECT_EQ(0.0, t->get_amount());
}

TEST_F(TransactionDialog, CancelPutsBackWhatTheAutoFillChanged)
{
    add_transaction('E', 12.5, m_bank, m_food, date(2013, 5, 1), "Lunch", "Cafe");
    // Zero amount and no sides leave room for the completion to fill them; the organisation is
    // missing and is typed in the dialog.
    Transaction* t = add_transaction('E', 0, -1, -1, date(2013, 6, 1), "Lunch");
    const int id = t->get_id();
    const int rc = edit(t->get_id(), [&](QDialog& dialog) {
        ov_test_type(dialog, "organisationField", "Cafe");
        leave(dialog, "organisationField");
        EXPECT_EQ(QStringLiteral("$12.50"), ov_test_field(dialog, "amountField")->text());
        // The completion writes into the transaction itself while the dialog is open, not just
        // into the fields. Cancel therefore has real changes to undo.
        EXPECT_EQ(12.5, t->get_amount());
        ov_test_press(dialog, "cancelButton");
    });
    EXPECT_EQ(OvErrC_okCancel, rc);
    // Looked up again by id, so the checks do not rest on the earlier pointer surviving the
    // Cancel.
    t = m_db.get_transaction(id);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("", t->get_organisation());
    EXPECT_EQ(0.0, t->get_amount());
    EXPECT_EQ(-1, t->get_from_account());
    EXPECT_EQ(-1, t->get_from_budget());
    EXPECT_FALSE(t->is_locked());
}

TEST_F(TransactionDialog, CancelOnANewTransactionLeavesNothingAndOkCommitsOneStep)
{
    // A database of its own, set up by create_named, so that steps() and journal() can show what
    // has been committed.
    FinanceDB named;
    create_named(named);
    const int bank = add_account("Bank", false, &named)->get_id();
    const int food = add_budget("Food", false, &named)->get_id();
    add_transaction('E', 12.5, bank, food, date(2013, 5, 1), "Lunch", "Cafe", &named);
    // Commits the set-up records, so that a later step in the list can come only from the dialogs.
    // If this fails the comparisons below mean nothing, hence the assertion.
    ASSERT_EQ(OvErrC_ok, named.commit("Setup")) << m_echo.str();
    const std::string journalBefore = journal();

    // Leaving the organisation first lets the completion change the new transaction, so Cancel has
    // to drop a transaction that was already partly filled.
    const int rc = create(
        'E', bank, food,
        [&](QDialog& dialog) {
            ov_test_type(dialog, "detailsField", "Lunch");
            ov_test_type(dialog, "organisationField", "Cafe");
            leave(dialog, "organisationField");
            ov_test_press(dialog, "cancelButton");
        },
        &named);
    EXPECT_EQ(OvErrC_ok, rc);
    EXPECT_EQ(1, named.get_transaction_count());
    EXPECT_EQ((std::vector<std::string>{"Setup"}), steps());
    // Not even the journal's text may change: a cancelled create adds no step and leaves no trace
    // of the transaction that existed for a while.
    EXPECT_EQ(journalBefore, journal());

    EXPECT_EQ(OvErrC_ok, create(
                             'I', bank, food,
                             [&](QDialog& dialog) {
                                 fill(dialog, "Pay", "25-Dec-2013", "100");
                                 press_ok(dialog);
                             },
                             &named));
    EXPECT_EQ(2, named.get_transaction_count());
    // Creating and filling in the transaction count as one step, which has the name "Edit
    // Transaction" for a new one too.
    EXPECT_EQ((std::vector<std::string>{"Setup", "Edit Transaction"}), steps());
    // For 'I' the account preset goes to the receiving side, unlike 'E', where it is the side the
    // money comes from.
    EXPECT_EQ(bank, last_transaction(&named)->get_to_account());
    EXPECT_EQ(100.0, last_transaction(&named)->get_amount());
}

// Once the dialog closes, the window behind draws again before the edit's durable write, which
// takes tens of milliseconds on a quiet disk: the dialog's image does not stay while it runs.
// What is written, and when the call returns, is as before.
TEST_F(TransactionDialog, TheWindowBehindDrawsBeforeTheEditIsWritten)
{
    FinanceDB named;
    create_named(named);
    const int bank = add_account("Bank", false, &named)->get_id();
    const int food = add_budget("Food", false, &named)->get_id();
    const int id =
        add_transaction('E', 12.5, bank, food, date(2013, 5, 1), "Lunch", "Cafe", &named)->get_id();
    ASSERT_EQ(OvErrC_ok, named.commit("Setup")) << m_echo.str();
    // Stays empty until the queued call has run, which keeps "did not run" apart from "ran and
    // found no steps".
    std::optional<std::vector<std::string>> writtenBehind;
    EXPECT_EQ(OvErrC_ok, edit(
                             id,
                             [&](QDialog& dialog) {
                                 ov_test_type(dialog, "detailsField", "Dinner");
                                 // Waits behind the dialog, as the window's painting does.
                                 QMetaObject::invokeMethod(
                                     qApp, [&] { writtenBehind = steps(); }, Qt::QueuedConnection);
                                 // The call queued above cannot run during this press, as no event
                                 // loop is entered between them; it runs at the next event
                                 // processing after the dialog closes. The steps it records then
                                 // show whether the write had happened by that time.
                                 press_ok(dialog);
                             },
                             &named));
    // The queued call must have run before edit returned. The check comes before the dereference
    // below, which needs a value.
    ASSERT_TRUE(writtenBehind.has_value());
    // Only the set-up step was written when the queued call ran; the edit's own step is there once
    // edit has returned.
    EXPECT_EQ((std::vector<std::string>{"Setup"}), *writtenBehind);
    EXPECT_EQ((std::vector<std::string>{"Setup", "Edit Transaction"}), steps());
    EXPECT_EQ("Dinner", named.get_transaction(id)->get_description());
}

// Keys typed while the program was busy reach the dialog all at once, before the event loop
// runs; each must go to the field it was typed into, in order, however many words the
// completers offer and whatever their popups do meanwhile.
TEST_F(TransactionDialog, KeysTypedAheadGoToTheFieldsTheyWereTypedInto)
{
    constexpr int kWords = 2000; // descriptions and organisations that the typed texts begin
    for (int i = 0; i < kWords; ++i)
        add_transaction('E', 1, m_bank, m_food, date(2013, 0, 1),
                        "Timed expense " + std::to_string(i), "Timing " + std::to_string(i));
    // The order is the Tab order of the fields, since one Tab is typed between each two of them.
    // Details and organisation are beginnings of the 2000 stored texts, so their completers have
    // plenty to offer.
    const struct {
        const char* field;
        const char* typed;
    } typedFields[] = {{"detailsField", "Timed expense"},
                       {"organisationField", "Timing"},
                       {"dateField", "1-Dec-2026"},
                       {"amountField", "12.34"}};
    const int rc = create('E', m_bank, m_food, [&](QDialog& dialog) {
        QLineEdit* first = ov_test_field(dialog, "detailsField");
        ASSERT_NE(nullptr, first);
        // The word lists come once the dialog shows; the keys typed ahead find them there.
        constexpr int kMaxRounds = 1000; // a fault that loses an event fails, not hangs
        // The completer's model is empty at first, so its row count tells when the words have
        // arrived.
        const QAbstractItemModel* words = first->completer()->model();
        for (int round = 0; round < kMaxRounds && words->rowCount() < kWords; ++round)
            QCoreApplication::processEvents();
        ASSERT_LE(kWords, words->rowCount());
        // The focus is set explicitly on the details field, so that the first typed key has a
        // known target.
        QApplication::setActiveWindow(&dialog);
        first->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(first, QApplication::focusWidget());
        // The keys are posted to the native window, not to a field. The window passes each one to
        // whatever has the focus at that moment, so the Tabs have to move the focus before the
        // next letters arrive.
        QWindow* window = dialog.windowHandle();
        ASSERT_NE(nullptr, window);
        // Posts a press and a release for one key. The events are allocated with new because
        // postEvent takes ownership of them and deletes them after delivery.
        const auto post = [window](int key, const QString& text) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier, text));
        };
        for (const auto& f : typedFields) {
            // Comparing addresses skips the Tab before the first field, which already has the
            // focus.
            if (&f != &typedFields[0])
                post(Qt::Key_Tab, QStringLiteral("\t"));
            // Qt's key codes for letters are those of the capitals, so 'i' is posted with the code
            // of 'I', while the text keeps the typed case. Digits, the hyphen, the space and the
            // point are unchanged by toUpper.
            for (const QChar c : QString::fromLatin1(f.typed))
                post(c.toUpper().unicode(), QString(c));
        }
        // The keys are delivered in their order, before an event posted after them.
        struct Marker : QObject {
            bool event(QEvent* e) override
            {
                // The assignment is intended: it records the arrival and returns true, which marks
                // the event as handled.
                return e->type() == QEvent::User ? (reached = true) : QObject::event(e);
            }
            bool reached = false;
        } marker;
        QCoreApplication::postEvent(&marker, new QEvent(QEvent::User));
        // Several rounds may be needed, as a popup opened by a completer can bring events of its
        // own. The limit turns a lost marker into a failure.
        for (int round = 0; round < kMaxRounds && !marker.reached; ++round)
            QCoreApplication::processEvents();
        ASSERT_TRUE(marker.reached);
        for (const auto& f : typedFields) {
            SCOPED_TRACE(f.field);
            // The whole text must match, so a key swallowed by a popup, a completion inserted by
            // itself or a letter in the wrong field is caught.
            EXPECT_EQ(QString::fromLatin1(f.typed), ov_test_field(dialog, f.field)->text());
        }
        press_ok(dialog);
    });
    EXPECT_EQ(OvErrC_ok, rc);
    const Transaction* t = last_transaction();
    EXPECT_EQ("Timed expense", t->get_description());
    EXPECT_EQ("Timing", t->get_organisation());
    EXPECT_EQ(12.34, t->get_amount());
}

// Keys typed while the command makes the dialog wait in the window behind it, into which they
// were typed; they go to the dialog's fields once it shows, none to the window behind.
TEST_F(TransactionDialog, KeysTypedBeforeTheDialogShowsGoToItsFields)
{
    // Stands for the window from which the command was given. Its line edit would take the keys if
    // they were delivered there.
    QWidget behind;
    auto* behindField = new QLineEdit(&behind);
    behind.show();
    QApplication::setActiveWindow(&behind);
    behindField->setFocus(Qt::OtherFocusReason);
    QWindow* window = behind.windowHandle();
    ASSERT_NE(nullptr, window);
    // Nothing is processed between these posts and the create call below, so the keys are still
    // queued for the window behind when the dialog opens.
    const auto post = [window](int key, const QString& text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier, text));
    };
    // The details, then the organisation.
    for (const char* typed : {"Tea", "\tCafe"})
        for (const QChar c : QString::fromLatin1(typed))
            post(c == '\t' ? int(Qt::Key_Tab) : c.toUpper().unicode(), QString(c));
    // The step is armed here and not through the fixture's create, since that helper passes no
    // parent and this test needs the window behind as one.
    OvTestDialogStep on([&](QDialog& dialog) {
        constexpr int kMaxRounds = 1000; // a key lost fails, not hangs
        QLineEdit* last = ov_test_field(dialog, "organisationField");
        // Waits on the last field that is typed into. Keys arrive in order, so once it has its
        // four letters, "Cafe", the details have theirs as well.
        const auto wait_for = [last](int size) {
            for (int round = 0; round < kMaxRounds && last->text().size() < size; ++round)
                QCoreApplication::processEvents();
        };
        wait_for(4);
        // A key typed once the dialog shows adds to what was typed before it.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(dialog.windowHandle(),
                                        new QKeyEvent(type, Qt::Key_S, Qt::NoModifier, "s"));
        // Five letters show that the extra 's' came after "Cafe" and did not replace it.
        wait_for(5);
        EXPECT_EQ(QStringLiteral("Tea"), ov_test_field(dialog, "detailsField")->text());
        EXPECT_EQ(QStringLiteral("Cafes"), last->text());
        ov_test_press(dialog, "cancelButton");
    });
    EXPECT_EQ(OvErrC_ok, TransactionQt::create(&m_db, 'E', m_bank, m_food, m_icons, &behind));
    // Read after the dialog has closed, so that a key delivered late to the window behind would be
    // found too.
    EXPECT_EQ(QString(), behindField->text());
}

// Keys that come once the dialog shows, before the window system has given it the focus, and
// the word lists filled after them: each key stays in the field it was typed into, the focus
// where the last Tab left it, and no field's text is selected for the next key to replace.
TEST_F(TransactionDialog, KeysBeforeTheFocusAndTheWordsAfterThemStayInTheirFields)
{
    constexpr int kWords = 2000; // descriptions and organisations that the typed texts begin
    for (int i = 0; i < kWords; ++i)
        add_transaction('E', 1, m_bank, m_food, date(2013, 0, 1),
                        "Timed expense " + std::to_string(i), "Timing " + std::to_string(i));
    const int rc = create('E', m_bank, m_food, [&](QDialog& dialog) {
        QWindow* window = dialog.windowHandle();
        ASSERT_NE(nullptr, window);
        // Takes a whole text in which a tab character stands for the Tab key, so one string can
        // run through several fields.
        const auto post = [window](const QString& typed) {
            for (const QChar c : typed) {
                const int key = c == '\t' ? int(Qt::Key_Tab) : c.toUpper().unicode();
                for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                    QCoreApplication::postEvent(window,
                                                new QKeyEvent(type, key, Qt::NoModifier, c));
            }
        };
        // The words come once the dialog has the focus, after these keys.
        const QAbstractItemModel* words =
            ov_test_field(dialog, "detailsField")->completer()->model();
        // The words must not have arrived yet, or the keys would not come before them and the case
        // would not be tested.
        ASSERT_EQ(0, words->rowCount());
        // The text stops in the middle of the date, so the focus has to stay in the date field
        // while the word lists are filled.
        post(QStringLiteral("Timed expense\tTiming\t1-Dec"));
        constexpr int kMaxRounds = 1000; // a fault that loses an event fails, not hangs
        // No window is activated and no focus is set by hand here: processing events has to bring
        // the dialog its focus, then the words.
        for (int round = 0; round < kMaxRounds && words->rowCount() < kWords; ++round)
            QCoreApplication::processEvents();
        ASSERT_LE(kWords, words->rowCount());
        QLineEdit* date = ov_test_field(dialog, "dateField");
        EXPECT_EQ(date, QApplication::focusWidget());
        // A key after the words goes on where the others stopped.
        post(QStringLiteral("-2026"));
        // Ten is the length of "1-Dec-2026", the five letters typed earlier plus "-2026".
        for (int round = 0; round < kMaxRounds && date->text().size() < 10; ++round)
            QCoreApplication::processEvents();
        // The amount stays empty: the stored transactions merely begin with the typed texts, so
        // leaving the organisation finds none like it.
        const std::pair<const char*, const char*> typed[] = {{"detailsField", "Timed expense"},
                                                             {"organisationField", "Timing"},
                                                             {"dateField", "1-Dec-2026"},
                                                             {"amountField", ""}};
        for (const auto& [name, text] : typed) {
            SCOPED_TRACE(name);
            EXPECT_EQ(QString::fromLatin1(text), ov_test_field(dialog, name)->text());
            // Typing replaces a selection, so a field selected by a late focus change would lose
            // what it holds at the next key.
            EXPECT_FALSE(ov_test_field(dialog, name)->hasSelectedText());
        }
        EXPECT_EQ(date, QApplication::focusWidget());
        ov_test_press(dialog, "cancelButton");
    });
    EXPECT_EQ(OvErrC_ok, rc);
}

TEST_F(TransactionDialog, AClosedPresetAccountGivesABlankFirstEntry)
{
    // The second argument makes the account closed. It is not offered in the list, so presetting
    // it cannot select it.
    const int old = add_account("Old", true)->get_id();
    const int rc = create('E', old, m_food, [&](QDialog& dialog) {
        QComboBox* accounts = ov_test_combo(dialog, "accountCombo");
        // The blank entry has the id -1 and comes before the open accounts.
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{
                      {"", -1}, {"Bank", m_bank}, {"Card", m_card}}),
                  ov_test_entries(accounts));
        EXPECT_EQ(0, accounts->currentIndex());
        EXPECT_EQ(m_food, ov_test_combo(dialog, "budgetCombo")->currentData().toInt());
        fill(dialog, "Lunch", "25-Dec-2013", "5");
        // The blank entry counts as no choice, so OK refuses it although the other fields are
        // valid.
        press_ok(dialog, kNoSide);
        ov_test_press(dialog, "cancelButton");
    });
    EXPECT_EQ(OvErrC_ok, rc);
}

TEST_F(TransactionDialog, AClosedAccountIsListedOnlyForTheSideThatHoldsIt)
{
    const int old = add_account("Old", true)->get_id();
    // A second closed account that no transaction uses; it must not appear in either list.
    add_account("Older", true);
    Transaction* held = add_transaction('E', 5, old, m_food, date(2013, 5, 1), "Pay");
    edit(held->get_id(), [&](QDialog& dialog) {
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{
                      {"Bank", m_bank}, {"Card", m_card}, {"Old", old}}),
                  ov_test_entries(ov_test_combo(dialog, "accountCombo")));
        ov_test_press(dialog, "cancelButton");
    });
    // This transaction holds Bank, so the closed account is gone from the list, and with a listed
    // record on the side there is no blank entry either.
    Transaction* other = add_transaction('E', 5, m_bank, m_food, date(2013, 5, 1), "Pay");
    edit(other->get_id(), [&](QDialog& dialog) {
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Bank", m_bank}, {"Card", m_card}}),
                  ov_test_entries(ov_test_combo(dialog, "accountCombo")));
        ov_test_press(dialog, "cancelButton");
    });
}

TEST_F(TransactionDialog, ASideNamingNoListedRecordShowsBlankAndMustBeChosen)
{
    // A budget's id on an account side names no account.
    Transaction* t = add_transaction('E', 5, m_food, m_food, date(2013, 5, 1), "Pay");
    edit(t->get_id(), [&](QDialog& dialog) {
        QComboBox* accounts = ov_test_combo(dialog, "accountCombo");
        EXPECT_EQ((std::vector<std::pair<std::string, int>>{
                      {"", -1}, {"Bank", m_bank}, {"Card", m_card}}),
                  ov_test_entries(accounts));
        // The blank entry is the selected one, so the dialog does not silently move the side to
        // the first real account.
        EXPECT_EQ(0, accounts->currentIndex());
        press_ok(dialog, kNoSide);
        ov_test_press(dialog, "cancelButton");
    });
    // After the refusal and Cancel the side still has the id it was stored with, even though that
    // id names no account.
    EXPECT_EQ(m_food, t->get_from_account());
}

TEST_F(TransactionDialog, ATransferCreatedForOneRecordPresetsBothSides)
{
    struct Case {
        char type;
        bool account;
    };
    for (const Case& c : {Case{'A', true}, Case{'B', false}}) {
        SCOPED_TRACE(c.type);
        // A transfer uses the preset of its own kind for both sides and ignores the other: 'A'
        // starts with Bank twice, 'B' with Food twice.
        const int id = c.account ? m_bank : m_food;
        const int rc = create(c.type, m_bank, m_food, [&](QDialog& dialog) {
            EXPECT_EQ(id, ov_test_combo(dialog, "accountCombo")->currentData().toInt());
            EXPECT_EQ(id, ov_test_combo(dialog, "budgetCombo")->currentData().toInt());
            fill(dialog, "Move", "25-Dec-2013", "5");
            // The two sides are left equal and OK still accepts them.
            press_ok(dialog);
        });
        EXPECT_EQ(OvErrC_ok, rc);
        const Transaction* t = last_transaction();
        EXPECT_EQ(id, c.account ? t->get_from_account() : t->get_from_budget());
        EXPECT_EQ(id, c.account ? t->get_to_account() : t->get_to_budget());
    }
}

TEST_F(TransactionDialog, AccountsOfOneNameEachBookTheirOwnId)
{
    const int cash = add_account("Cash")->get_id();
    const int cash2 = add_account("Cash")->get_id();
    const int rc = create('E', -1, m_food, [&](QDialog& dialog) {
        QComboBox* accounts = ov_test_combo(dialog, "accountCombo");
        // Both accounts named "Cash" are listed, in the order of their creation and each with its
        // own id.
        EXPECT_EQ(
            (std::vector<std::pair<std::string, int>>{
                {"", -1}, {"Bank", m_bank}, {"Card", m_card}, {"Cash", cash}, {"Cash", cash2}}),
            ov_test_entries(accounts));
        // The choice is made by id, because the name alone cannot tell the two entries apart. The
        // second is taken, so a lookup by name that stops at the first would book the wrong
        // account.
        ov_test_choose(accounts, cash2);
        fill(dialog, "Lunch", "25-Dec-2013", "5");
        press_ok(dialog);
    });
    EXPECT_EQ(OvErrC_ok, rc);
    EXPECT_EQ(cash2, last_transaction()->get_from_account());
}

TEST_F(TransactionDialog, AnUnknownIdOpensNoDialog)
{
    // Called directly, without a step, since no dialog is to open. The id 999 belongs to none of
    // the few records the fixture adds.
    const int rc = TransactionQt::edit(&m_db, 999, false, m_icons, nullptr);
    EXPECT_TRUE(ov_err_is_error(rc));
    // The failure is reported twice, as text in the echo stream and as severity and code in the
    // error object; both are checked.
    EXPECT_NE(std::string::npos, m_echo.str().find("Could not find transaction 999"))
        << m_echo.str();
    EXPECT_EQ(OvErrSeverity_Error, m_error->get_severity());
    EXPECT_EQ(OvErrC_NullPointer, m_error->get_code());
}

TEST_F(TransactionDialog, DumpNamesTheDialogAndItsBase)
{
    Transaction* t = add_transaction('E', 5, m_bank, m_food, date(2013, 5, 1), "Pay");
    // The dialog is constructed but never run, which is enough for its names and its dump.
    const TransactionQt dialog(&m_db, t, m_icons);
    EXPECT_EQ(QStringLiteral("TransactionQt"), dialog.objectName());
    // The meta-object's class name includes the namespace, while the object name is the bare class
    // name. A missing Q_OBJECT macro would give the base class's name here.
    EXPECT_STREQ("Orvalin::TransactionQt", dialog.metaObject()->className());
    std::ostringstream out;
    out << dialog;
    // The base's dump is nested under "Base Class" and indented further than that heading.
    EXPECT_EQ("TransactionQt\n Base Class\n    OvDialogQt\n", out.str());
}

} // namespace Orvalin
