#include "ovtestfinancebuilder.h"
#include "ovtestfinancelist.h"

#include "financedb.h"
#include "financelistqt.h"
#include "ovtesterror.h"
#include "transactionqt.h"

#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kAligned = Qt::AlignRight | Qt::AlignVCenter;

class FinanceListItems : public FinanceBuilder<OvErrorFixture>
{
protected:
    void SetUp() override
    {
        FinanceBuilder<OvErrorFixture>::SetUp();
        m_bank = add_account("Bank")->get_id();
        m_card = add_account("Card")->get_id();
        m_food = add_budget("Food")->get_id();
        m_rent = add_budget("Rent")->get_id();
    }

    // The rows of the record's transactions, as a list of the side shows them.
    void side_rows(const FinanceListSide& side, std::vector<FinanceListRow>& rows,
                   std::vector<const Transaction*>& transactions)
    {
        OvPtrArray<Transaction> found(false);
        ASSERT_EQ(OvErrC_ok, m_db.get_transactions(side.id(), Transaction::Locked, 0, found));
        side.make_rows(
            found, 0, std::nullopt, false, [](const Transaction&) { return true; }, rows,
            transactions);
    }

    // Shows the record's transactions in the list, and expects each row as an item written
    // afresh shows it.
    void show_side(FinanceListRows& kept, QTreeWidget& list, const FinanceListSide& side)
    {
        std::vector<FinanceListRow> rows;
        std::vector<const Transaction*> transactions;
        side_rows(side, rows, transactions);
        kept.show(list, m_db, {side.id(), 0, 0, 0}, rows, transactions, side, m_icons);
        ASSERT_EQ(static_cast<int>(rows.size()), list.topLevelItemCount());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            FinanceListItem fresh;
            fresh.set(rows[i].id, transactions[i], side, m_icons, rows[i].running);
            EXPECT_EQ(shown(fresh), shown(*list.topLevelItem(static_cast<int>(i)))) << i;
        }
    }

    static std::set<const QTreeWidgetItem*> items_of(const QTreeWidget& list)
    {
        std::set<const QTreeWidgetItem*> items;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            items.insert(list.topLevelItem(i));
        return items;
    }

    // The texts of the six columns, the icon's key and the id, a line.
    static std::string shown(const QTreeWidgetItem& item)
    {
        std::string line = std::to_string(item.data(0, Qt::UserRole).toInt()) + " " +
                           ov_test_icon_key(item.icon(0));
        for (int column = 1; column < FinanceListItem::kColumnCount; ++column)
            line += " | " + ov_from_qstring(item.text(column));
        return line;
    }

    QtData m_icons;
    int m_bank = -1;
    int m_card = -1;
    int m_food = -1;
    int m_rent = -1;
};

// Each column's text as the list shows it, for amounts in and out, negative, zero and at the
// largest kept, far and missing dates, and the states' icons.
TEST_F(FinanceListItems, EachColumnShowsTheRowsValueAsTheListWritesIt)
{
    const std::string blank = ov_test_icon_key(m_icons.get_icon(Transaction::New));
    const std::string cleared = ov_test_icon_key(m_icons.get_icon(Transaction::Cleared));
    const std::string locked = ov_test_icon_key(m_icons.get_icon(Transaction::Locked));
    const struct Case {
        const char* name;
        char type;
        double amount;
        bool toBudget; // the second side is a budget's (else an account's)
        OvDate time;
        const char* description;
        const char* organisation;
        int state;       // of the listed side
        bool listBudget; // listed for the budget of the second side (else the first side)
        double running;
        std::string icon; // expected
        const char* date;
        const char* details;
        const char* debit;
        const char* credit;
        const char* balance;
    } cases[] = {
        {"expense out", 'E', 12.34, true, date(2013, 3, 4, 12), "Lunch", "Caf\xc3\xa9",
         Transaction::New, false, -12.34, blank, "05-Apr-2013", "Lunch - Caf\xc3\xa9", "$12.34", "",
         "$-12.34"},
        {"income in, cleared", 'I', 2500, true, date(2013, 2, 28), "Pay", "", Transaction::Cleared,
         false, 0, cleared, "29-Mar-2013", "Pay", "", "$2500.00", "$0.00"},
        {"negative expense shows as credit", 'E', -3, true, date(2014, 0, 0), "Refund", "Shop",
         Transaction::Locked, false, 3, locked, "01-Jan-2014", "Refund - Shop", "", "$-3.00",
         "$3.00"},
        {"negative income shows as debit", 'I', -0.01, true, date(2014, 11, 30), "Fee", "",
         Transaction::New, false, -0.01, blank, "31-Dec-2014", "Fee", "$-0.01", "", "$-0.01"},
        {"zero amount", 'I', 0, true, date(2020, 1, 28), "", "", Transaction::New, false, 0, blank,
         "29-Feb-2020", "", "", "$0.00", "$0.00"},
        {"largest kept amount", 'E', 9999999999999.99, true, date(1900, 0, 0), "Big", "",
         Transaction::New, false, -9999999999999.99, blank, "01-Jan-1900", "Big",
         "$9999999999999.99", "", "$-9999999999999.99"},
        {"far date, running rounds to zero", 'I', 1, true, date(9998, 11, 30), "Far", "",
         Transaction::New, false, -0.004, blank, "31-Dec-9998", "Far", "", "$1.00", "$0.00"},
        {"undated", 'E', 5, true, OvDate::max_date(), "Someday", "", Transaction::New, false, -5,
         blank, "", "Someday", "$5.00", "", "$-5.00"},
        {"transfer into the listed account", 'A', 300, false, date(2013, 3, 10, 9), "Card", "",
         Transaction::New, true, 300, blank, "11-Apr-2013", "Card", "", "$300.00", "$300.00"},
        {"expense listed for its budget", 'E', 7.5, true, date(2013, 5, 1), "Food", "",
         Transaction::Cleared, true, -7.5, cleared, "02-Jun-2013", "Food", "$7.50", "", "$-7.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int second = c.toBudget ? m_food : m_card;
        Transaction* t = add_transaction(c.type, c.amount, m_bank, second, c.time, c.description,
                                         c.organisation);
        ASSERT_NE(nullptr, t) << m_echo.str();
        const int listed = c.listBudget ? second : m_bank;
        set_side(t, listed, c.state);
        const FinanceListSide side =
            c.listBudget && c.toBudget ? FinanceListSide{-1, listed} : FinanceListSide{listed, -1};
        FinanceListItem item;
        item.set(t->get_id(), t, side, m_icons, c.running);
        EXPECT_EQ(std::to_string(t->get_id()) + " " + c.icon + " | " + c.date + " | " + c.details +
                      " | " + c.debit + " | " + c.credit + " | " + c.balance,
                  shown(item));
        for (int column = 0; column < FinanceListItem::kColumnCount; ++column)
            EXPECT_EQ(column >= FinanceListItem::kDebitColumn ? kAligned : 0,
                      item.textAlignment(column))
                << column;
        EXPECT_EQ(FinanceListItem::kColumnCount, item.columnCount());
    }
}

// A transaction of neither side of the listed record shows no amount and no icon; the carried-
// over row, of no transaction, its text and balance alone.
TEST_F(FinanceListItems, RowsOfNoSideAndTheCarriedOverRowShowNoAmount)
{
    Transaction* shift =
        add_transaction('B', 50.5, m_food, m_rent, date(2013, 3, 1), "Shift", "Monthly");
    ASSERT_NE(nullptr, shift) << m_echo.str();
    FinanceListItem item;
    item.set(shift->get_id(), shift, {m_bank, -1}, m_icons, 10);
    EXPECT_EQ(std::to_string(shift->get_id()) + " - | 02-Apr-2013 | Shift - Monthly |  |  | $10.00",
              shown(item));
    item.set(-2, nullptr, {m_bank, -1}, m_icons, -1234.5);
    EXPECT_EQ("-2 - |  | Balance Carried Over |  |  | $-1234.50", shown(item));
}

// A row rewritten in its list tells the list's view, so that the view draws it again; one written
// outside a list tells nobody.
TEST_F(FinanceListItems, ARowWrittenInItsListTellsTheView)
{
    Transaction* t = add_transaction('E', 4, m_bank, m_food, date(2013, 3, 1), "Milk");
    ASSERT_NE(nullptr, t) << m_echo.str();
    auto* item = new FinanceListItem;
    item->set(t->get_id(), t, {m_bank, -1}, m_icons, -4);
    QTreeWidget list;
    list.setColumnCount(FinanceListItem::kColumnCount);
    list.addTopLevelItem(item);
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    item->set_running(-6);
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(list.model()->index(0, 0), changed.at(0).at(0).toModelIndex());
    EXPECT_EQ(QStringLiteral("$-6.00"),
              list.model()->index(0, FinanceListItem::kBalanceColumn).data().toString());
    t->set_description("Cream");
    item->set(t->get_id(), t, {m_bank, -1}, m_icons, -6);
    EXPECT_EQ(2, changed.count());
    EXPECT_EQ(QStringLiteral("Cream"),
              list.model()->index(0, FinanceListItem::kDetailsColumn).data().toString());
    // The texts are those written: the transaction changed since is not read again.
    t->set_description("Butter");
    EXPECT_EQ(QStringLiteral("Cream"), item->text(FinanceListItem::kDetailsColumn));
    FinanceListItem loose;
    loose.set_running(1);
    EXPECT_EQ(QStringLiteral("$1.00"), loose.text(FinanceListItem::kBalanceColumn));
}

// The columns are as wide as the view makes them to fit their contents and headers, the first
// with the tree's indentation, and follow a row written again and a balance moved.
TEST_F(FinanceListItems, ColumnsAreAsWideAsTheViewSizesThemToTheirContents)
{
    QTreeWidget list;
    list.setHeaderLabels({QStringLiteral(" "), QStringLiteral("Date"), QStringLiteral("Details"),
                          QStringLiteral("Debit"), QStringLiteral("Credit"),
                          QStringLiteral("Balance")});
    // The last column as wide as its contents, not as the room left.
    list.header()->setStretchLastSection(false);
    std::vector<FinanceListItem*> items;
    for (int i = 0; i < 12; ++i) {
        Transaction* t = add_transaction(i % 2 ? 'E' : 'I', 3.5 * i, m_bank, m_food,
                                         date(2013, i, 1), "Row " + std::to_string(i));
        ASSERT_NE(nullptr, t) << m_echo.str();
        if (i == 3)
            set_side(t, m_bank, Transaction::Cleared);
        items.push_back(new FinanceListItem);
        items.back()->set(t->get_id(), t, {m_bank, -1}, m_icons, 10.0 * i);
        list.addTopLevelItem(items.back());
    }
    // What the view itself gives, measuring every row.
    const auto contents = [&] {
        list.header()->setResizeContentsPrecision(-1);
        std::vector<int> widths;
        for (int column = 0; column < FinanceListItem::kColumnCount; ++column) {
            list.resizeColumnToContents(column);
            widths.push_back(list.header()->sectionSize(column));
            list.header()->resizeSection(column, 1);
        }
        return widths;
    };
    const std::vector<int> before = contents();
    ov_finance_size_columns(list);
    EXPECT_EQ(before, ov_test_column_widths(list));
    Transaction* longer = add_transaction('E', 98765432.1, m_bank, m_food, date(2013, 5, 1),
                                          "A row whose details are longer than any other's");
    items[5]->set(longer->get_id(), longer, {m_bank, -1}, m_icons, 5);
    items[7]->set_running(-12345678.25);
    const std::vector<int> after = contents();
    ASSERT_NE(before, after);
    ov_finance_size_columns(list);
    EXPECT_EQ(after, ov_test_column_widths(list));
}

// Sizing a long list measures the rows in view and around them, up to the sample, each cell once
// after it was written: a change costs the cells it wrote, whatever the list's length.
TEST_F(FinanceListItems, SizingMeasuresTheSampleOnceAndThenTheCellsWrittenSince)
{
    Transaction* t = add_transaction('E', 4, m_bank, m_food, date(2013, 3, 1), "Milk");
    ASSERT_NE(nullptr, t) << m_echo.str();
    // As the windows' lists: the rows' height is measured on one row.
    QTreeWidget list;
    list.setUniformRowHeights(true);
    list.setColumnCount(FinanceListItem::kColumnCount);
    OvTestCountingDelegate counting;
    list.setItemDelegate(&counting);
    constexpr int kRows = 5 * kOvFinanceSampleRows;
    std::vector<FinanceListItem*> items;
    for (int i = 0; i < kRows; ++i) {
        items.push_back(new FinanceListItem);
        items.back()->set(t->get_id(), t, {m_bank, -1}, m_icons, i);
        list.addTopLevelItem(items.back());
    }
    list.doItemsLayout();
    const auto measured = [&] {
        counting.m_measured = 0;
        ov_finance_size_columns(list);
        return counting.m_measured;
    };
    EXPECT_EQ(kOvFinanceSampleRows * FinanceListItem::kColumnCount, measured());
    EXPECT_EQ(0, measured());
    items[3]->set(t->get_id(), t, {m_bank, -1}, m_icons, 7);
    EXPECT_EQ(FinanceListItem::kColumnCount, measured());
    for (FinanceListItem* item : items)
        item->set_running(-1);
    EXPECT_EQ(kOvFinanceSampleRows, measured());
    // Rows far from the view are not measured.
    items[kRows - 1]->set(t->get_id(), t, {m_bank, -1}, m_icons, 7);
    EXPECT_EQ(0, measured());
    list.setItemDelegate(nullptr);
}

// A long list shown again after a short one is written into the items it had; every row shows
// what a fresh item shows, longer and shorter details alike.
TEST_F(FinanceListItems, TheItemsOfRowsThatWentServeTheRowsOfTheNextList)
{
    const std::vector<int> many = add_many_rows(m_bank, m_food, nullptr);
    add_transaction('E', 3, m_card, m_rent, date(2014, 2, 1), "A much longer text than any row's",
                    "With its organisation");
    add_transaction('I', 4, m_card, m_rent, date(2014, 2, 2), "Pay");
    QTreeWidget list;
    list.setColumnCount(FinanceListItem::kColumnCount);
    FinanceListRows kept;
    show_side(kept, list, {m_bank, -1});
    const std::set<const QTreeWidgetItem*> first = items_of(list);
    show_side(kept, list, {m_card, -1});
    EXPECT_EQ(many.size() - 2, kept.kept_items());
    show_side(kept, list, {m_bank, -1});
    EXPECT_EQ(0u, kept.kept_items());
    EXPECT_EQ(first, items_of(list));
    // A list emptied keeps its items too.
    kept.clear(list);
    EXPECT_EQ(0, list.topLevelItemCount());
    EXPECT_EQ(many.size(), kept.kept_items());
    show_side(kept, list, {-1, m_rent});
    EXPECT_EQ(many.size() - 2, kept.kept_items());
}

// A list shown again after another, where the kept items cover the other's rows, gets back the
// items it had as they were written: only the row changed meanwhile is written and measured
// again, and every row shows what a fresh item shows. Without items to spare, the other list is
// written into the items of the rows that went, as before.
TEST_F(FinanceListItems, AListShownAgainAfterAnotherGetsBackItsItemsAsWritten)
{
    const std::vector<int> many = add_many_rows(m_bank, m_food, nullptr);
    add_transaction('E', 3, m_card, m_rent, date(2014, 2, 1), "Rent");
    add_transaction('I', 4, m_card, m_rent, date(2014, 2, 2), "Pay");
    QTreeWidget list;
    list.setUniformRowHeights(true);
    list.setColumnCount(FinanceListItem::kColumnCount);
    OvTestCountingDelegate counting;
    list.setItemDelegate(&counting);
    const auto measured = [&] {
        list.doItemsLayout();
        counting.m_measured = 0;
        ov_finance_size_columns(list);
        return counting.m_measured;
    };
    FinanceListRows kept;
    EXPECT_TRUE(kept.prepare(many.size() + 2, many.size() + 2));
    show_side(kept, list, {m_bank, -1});
    const std::set<const QTreeWidgetItem*> first = items_of(list);
    const int rows = static_cast<int>(many.size());
    EXPECT_EQ(rows * FinanceListItem::kColumnCount, measured());
    show_side(kept, list, {m_card, -1});
    EXPECT_EQ(many.size(), kept.kept_items());
    Transaction* changed = m_db.get_transaction(many[5]);
    ASSERT_NE(nullptr, changed);
    changed->set_description("Renamed meanwhile");
    show_side(kept, list, {m_bank, -1});
    EXPECT_EQ(first, items_of(list));
    EXPECT_EQ(FinanceListItem::kColumnCount, measured());
    EXPECT_EQ(2u, kept.kept_items());
    // Another context while the kept items do not cover it: the rows that went serve it.
    show_side(kept, list, {-1, m_food});
    EXPECT_EQ(first, items_of(list));
    show_side(kept, list, {m_card, -1});
    EXPECT_EQ(many.size(), kept.kept_items());
    show_side(kept, list, {-1, m_food});
    EXPECT_EQ(2u, kept.kept_items());
    list.setItemDelegate(nullptr);
}

// Rows written ahead into the kept items, for as many lists as are kept, serve the first fill of
// their context, which follows the changes made since as its own rows: every row shows what a
// fresh item shows, and the items are those written ahead.
TEST_F(FinanceListItems, RowsWrittenAheadServeTheFirstFillOfTheirContext)
{
    const std::vector<int> many = add_many_rows(m_bank, m_food, nullptr);
    add_transaction('E', 3, m_card, m_rent, date(2014, 2, 1), "Rent");
    add_transaction('I', 4, m_card, m_rent, date(2014, 2, 2), "Pay");
    QTreeWidget list;
    list.setColumnCount(FinanceListItem::kColumnCount);
    FinanceListRows kept;
    const auto write_ahead = [&](const FinanceListSide& side) {
        std::vector<FinanceListRow> rows;
        std::vector<const Transaction*> transactions;
        side_rows(side, rows, transactions);
        kept.write_ahead({side.id(), 0, 0, 0}, rows, transactions, side, m_icons);
    };
    // Not without the items to write into.
    write_ahead({m_card, -1});
    EXPECT_EQ(0u, kept.kept_items());
    show_side(kept, list, {m_card, -1});
    kept.clear(list);
    EXPECT_TRUE(kept.prepare(many.size() + 2, many.size()));
    write_ahead({m_bank, -1});
    write_ahead({m_card, -1});
    EXPECT_EQ(many.size() + 2, kept.kept_items());
    // A third list is not written: two are kept.
    write_ahead({-1, m_rent});
    EXPECT_EQ(many.size() + 2, kept.kept_items());
    m_db.get_transaction(many[7])->set_description("Renamed since");
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(many[9], "Delete")) << m_echo.str();
    show_side(kept, list, {m_bank, -1});
    const std::set<const QTreeWidgetItem*> bank = items_of(list);
    // The card's two, and the deleted row's.
    EXPECT_EQ(3u, kept.kept_items());
    show_side(kept, list, {m_card, -1});
    EXPECT_EQ(many.size(), kept.kept_items());
    show_side(kept, list, {m_bank, -1});
    EXPECT_EQ(bank, items_of(list));
}

// Items made ahead, a part at a time, up to the rows asked with those the list shows; a list
// then takes them.
TEST_F(FinanceListItems, ItemsMadeAheadInPartsServeTheFirstFill)
{
    add_transaction('E', 3, m_card, m_rent, date(2014, 2, 1), "Rent");
    add_transaction('I', 4, m_card, m_rent, date(2014, 2, 2), "Pay");
    QTreeWidget list;
    list.setColumnCount(FinanceListItem::kColumnCount);
    FinanceListRows kept;
    EXPECT_FALSE(kept.prepare(10, 4));
    EXPECT_EQ(4u, kept.kept_items());
    EXPECT_FALSE(kept.prepare(10, 4));
    EXPECT_TRUE(kept.prepare(10, 4));
    EXPECT_EQ(10u, kept.kept_items());
    EXPECT_TRUE(kept.prepare(10, 4));
    EXPECT_TRUE(kept.prepare(0, 0));
    EXPECT_EQ(10u, kept.kept_items());
    show_side(kept, list, {m_card, -1});
    EXPECT_EQ(8u, kept.kept_items());
    // The rows shown count: two more make ten.
    EXPECT_TRUE(kept.prepare(10, 0));
    EXPECT_FALSE(kept.prepare(11, 0));
    EXPECT_TRUE(kept.prepare(11, 1));
    EXPECT_EQ(9u, kept.kept_items());
}

} // namespace

} // namespace Orvalin
