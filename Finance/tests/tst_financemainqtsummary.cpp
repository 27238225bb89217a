/*
 * Checks the Summary tab of the main window end to end: its rows and columns, the running totals,
 * the group rows, the link from a clicked row to the account list, the chart and the CSV export.
 * Tests put accounts and transactions into the fixture's database, commit them, and then set the
 * tab's controls, which refills the table. Assertions read that table back through small helpers,
 * by row id where the position may vary. Exports run through a dialog driver that must be armed
 * before the action is triggered, and the written file is split back into fields for comparison.
 */
#include "ovtestfinancemain.h"

#include "fileutils.h"
#include "ovqueryid.h"
#include "ovqueryresultqt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

const QString kTotal = QStringLiteral("TOTAL");

class FinanceMainSummary : public FinanceMainFixture
{
protected:
    OvQueryResultQt* result() { return widget<OvQueryResultQt>("queryResult"); }
    QTableWidget* table() { return result()->get_table(); }

    // The Summary tab with the controls' choices.
    void summary(const char* breakdown, const char* reportType, bool cumulative = false,
                 bool aggregate = false)
    {
        widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        widget<QComboBox>("breakdownCombo")->setCurrentText(QString::fromLatin1(breakdown));
        widget<QComboBox>("reportCombo")->setCurrentText(QString::fromLatin1(reportType));
        widget<QCheckBox>("cumulativeCheckBox")->setChecked(cumulative);
        widget<QCheckBox>("aggregateCheckbox")->setChecked(aggregate);
        // A combo box that is not editable ignores setCurrentText when no item has that text.
        // Reading the choice back shows a misspelt or renamed entry here, instead of as odd
        // numbers later in the test.
        EXPECT_EQ(breakdown, ov_from_qstring(widget<QComboBox>("breakdownCombo")->currentText()));
        EXPECT_EQ(reportType, ov_from_qstring(widget<QComboBox>("reportCombo")->currentText()));
    }

    // The row ids of the result, in the table's order.
    std::vector<int> row_ids()
    {
        std::vector<int> ids;
        for (int row = 0; row < result()->get_row_count(); ++row)
            ids.push_back(result()->get_row(row)->get_id(0));
        return ids;
    }
    std::vector<QString> row_names()
    {
        std::vector<QString> names;
        for (int row = 0; row < table()->rowCount(); ++row)
            names.push_back(table()->verticalHeaderItem(row)->text());
        return names;
    }
    std::vector<double> row_values(int row)
    {
        std::vector<double> values;
        for (int column = 0; column < table()->columnCount(); ++column)
            values.push_back(table()->item(row, column)->text().toDouble());
        return values;
    }
    // An open account with an expense of 12 in February, committed; the window refreshed.
    int add_card()
    {
        const int id = add_account("Card", false, &m_file_db)->get_id();
        add_transaction('E', 12, id, m_rent, date(2013, 1, 3), "Fuel", "", &m_file_db);
        EXPECT_EQ(OvErrC_ok, m_file_db.commit("Card")) << m_echo.str();
        EXPECT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        return id;
    }
    // Two accounts whose names share the prefix "Car:", spending 5 and 7.
    void add_car_accounts()
    {
        // The make_pair fixes the element type of the list, which the bare braces of the second
        // entry then take.
        for (const auto& [name, amount] : {std::make_pair("Car:Fuel", 5.0), {"Car:Repair", 7.0}}) {
            const int id = add_account(name, false, &m_file_db)->get_id();
            add_transaction('E', amount, id, m_rent, date(2013, 1, 3), name, "", &m_file_db);
        }
        EXPECT_EQ(OvErrC_ok, m_file_db.commit("Car")) << m_echo.str();
        EXPECT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    }

    // Finds the row by id in the query result and uses its index for the table widget too, so it
    // relies on both having the same order. It returns -1 when no row has the id; callers that
    // index with it check for that first.
    int table_row(int id)
    {
        const std::vector<int> ids = row_ids();
        const auto found = std::find(ids.begin(), ids.end(), id);
        return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
    }
};

// The fields of one comma-separated line, the empty field after a trailing comma included.
std::vector<std::string> fields(const std::string& line)
{
    // Undoes CSV quoting in one pass. For example, the line "a,""b""",5, gives three fields: a,"b"
    // then 5 then an empty one.
    std::vector<std::string> out;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one literal quote. This case must come
            // before the closing quote below, and the extra step of i keeps the second quote from
            // ending the field.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here. An empty line therefore gives one
    // empty field, and callers can take the first or last element without a check.
    out.push_back(field);
    return out;
}

TEST_F(FinanceMainSummary, MonthlyExpensesHasOneRowPerAccountAndTotalLast)
{
    const int card = add_account("\xc3\x89pargne", false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Card")) << m_echo.str();
    // No refresh comes after the commit: setting the controls has to bring the new account into
    // the table.
    summary("Monthly by month", "Expenses Only");
    const std::vector<int> ids = row_ids();
    // Three accounts and the total make four rows. The assertion also stops the test before back()
    // could run on an empty vector.
    ASSERT_EQ(4u, ids.size());
    EXPECT_EQ(total_id(), ids.back());
    for (const int id : {m_cheque, m_savings, card})
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), id)) << id;
    EXPECT_EQ(kTotal, row_names().back());
    EXPECT_EQ("Jan-2013", ov_from_qstring(table()->horizontalHeaderItem(0)->text()));
    EXPECT_EQ("Dec-2013",
              ov_from_qstring(table()->horizontalHeaderItem(table()->columnCount() - 1)->text()));
    EXPECT_FALSE(table()->isSortingEnabled());
    // The mask drops other alignment flags, so just these two are compared.
    EXPECT_EQ(Qt::AlignRight | Qt::AlignVCenter,
              table()->item(0, 0)->textAlignment() & (Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainSummary, CumulativeMakesRunningTotals)
{
    summary("Monthly by month", "Total");
    const int row = table_row(m_cheque);
    ASSERT_LE(0, row);
    const std::vector<double> plain = row_values(row);
    widget<QCheckBox>("cumulativeCheckBox")->setChecked(true);
    // The row is looked up again because the toggle refills the table; plain holds copies and so
    // outlives that.
    const std::vector<double> running = row_values(table_row(m_cheque));
    ASSERT_EQ(plain.size(), running.size());
    double sum = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Column i of the cumulative table must equal plain[0] + ... + plain[i].
        sum += plain[i];
        EXPECT_DOUBLE_EQ(sum, running[i]) << i;
    }
    EXPECT_DOUBLE_EQ(50.0, running.back());
}

TEST_F(FinanceMainSummary, AggregateAddsGroupRowsBeforeTotal)
{
    add_car_accounts();
    summary("Yearly by year", "Total", false, true);
    const std::vector<int> ids = row_ids();
    EXPECT_EQ(total_id(), ids.back());
    const int group = table_row(-10);
    // Without this stop, -1 cast to size_t below would index far past the names.
    ASSERT_LE(0, group) << "no group row";
    EXPECT_EQ("Car:", ov_from_qstring(row_names()[static_cast<std::size_t>(group)]));
    // The two expenses of 5 and 7 add up to 12, and the Total report shows spending as negative.
    // The last column is the latest year, 2013, where both fall.
    EXPECT_DOUBLE_EQ(-12.0, row_values(group).back());
    // Off again: no group row.
    widget<QCheckBox>("aggregateCheckbox")->setChecked(false);
    EXPECT_EQ(-1, table_row(-10));
}

TEST_F(FinanceMainSummary, ARowClickSelectsItsAccount)
{
    const int card = add_card();
    // Another account is selected first, so the row click has to replace the selection and not
    // just add to it.
    select("accountList", {m_cheque});
    summary("Yearly by year", "Total");
    table()->selectRow(table_row(card));
    EXPECT_EQ((std::vector<int>{card}), selected("accountList"));
    table()->selectRow(table_row(total_id()));
    EXPECT_EQ((std::vector<int>{total_id()}), selected("accountList"));
    EXPECT_FALSE(widget<QGraphicsView>("graph")->scene()->items().isEmpty());
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainSummary, TheTransactionsTabChartsTheSelection)
{
    // Nothing is selected yet: no line of any record.
    ASSERT_TRUE(widget<QGraphicsView>("graph")->scene()->items().isEmpty());
    select("budgetList", {m_rent});
    // One row for the selected budget, over the default period, without a total.
    EXPECT_EQ((std::vector<int>{m_rent}), row_ids());
    EXPECT_FALSE(widget<QGraphicsView>("graph")->scene()->items().isEmpty());
}

TEST_F(FinanceMainSummary, ExportWritesTheTableAndACancelNothing)
{
    summary("Yearly by year", "Total");
    const std::string chosen = path("summary.csv");
    {
        // trigger() runs the export, dialog included, before it returns, so the answer must be
        // armed beforehand. The block ends this driver before the next one is made.
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Export CSV File"), {QStringLiteral("Cancel")});
        action("actionExportSummary")->trigger();
    }
    // Checked before the second export, which creates this very file.
    EXPECT_FALSE(ov_file_exists(chosen));
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Export CSV File"), {QStringLiteral("Save")},
                   QString::fromStdString(chosen));
        action("actionExportSummary")->trigger();
    }
    std::istringstream in(ov_test_read_file(chosen));
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(fields(line));
    // One header line, then one line for each table row.
    ASSERT_EQ(1u + table()->rowCount(), lines.size());
    // The first field is the empty corner above the row names; the last is what follows the
    // trailing comma.
    EXPECT_EQ((std::vector<std::string>{"", "2012", "2013", ""}), lines[0]);
    for (const auto& line : lines)
        EXPECT_EQ("", line.back());
    EXPECT_EQ(ov_from_qstring(kTotal), lines.back()[0]);
    // Field 0 is the row name and field 1 is 2012, so field 2 is the total for 2013.
    EXPECT_EQ("70.00", lines.back()[2]);
    // fields() strips the quotes, so the raw bytes are needed to see that the export writes them.
    EXPECT_EQ('"', ov_test_read_file(chosen)[1]);
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainSummary, TotalIsPlainAndLastBesideNamesThatSortAfterIt)
{
    // In code-point order each of these names sorts after "TOTAL".
    for (const char* name : {"\xc3\x89pargne", "Zed", "~Cash"})
        add_account(name, false, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Names")) << m_echo.str();
    summary("Yearly by year", "Total");
    EXPECT_EQ(total_id(), row_ids().back());
    EXPECT_EQ(kTotal, row_names().back());

    // The chart of every row: its legend has one text a row, one under the other, TOTAL at the
    // foot.
    table()->selectAll();
    const std::vector<QString> rows = row_names();
    QString lowest;
    // Scene y grows downwards, so the largest y is the lowest text. Starting at -1 lets a text at
    // y 0 count.
    qreal lowestY = -1;
    for (QGraphicsItem* item : widget<QGraphicsView>("graph")->scene()->items()) {
        // The scene also holds items that are not text, for which the cast gives null. Texts that
        // match no row name, such as other labels, are passed over by the search below.
        const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text && text->pos().y() > lowestY &&
            std::find(rows.begin(), rows.end(), text->toPlainText()) != rows.end()) {
            lowest = text->toPlainText();
            lowestY = text->pos().y();
        }
    }
    EXPECT_EQ(kTotal, lowest);

    const std::string chosen = path("names.csv");
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Export CSV File"), {QStringLiteral("Save")},
                   QString::fromStdString(chosen));
        action("actionExportSummary")->trigger();
    }
    const std::string bytes = ov_test_read_file(chosen);
    // These bytes are the UTF-8 form of U+009D, an invisible control character. A name carrying it
    // would look like TOTAL in the table and still differ in the file.
    EXPECT_EQ(std::string::npos, bytes.find("\xc2\x9d"));
    std::istringstream in(bytes);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        names.push_back(fields(line)[0]);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ("TOTAL", names.back());
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "~Cash"));
    EXPECT_TRUE(shown_errors().empty());
}

} // namespace

} // namespace Orvalin
