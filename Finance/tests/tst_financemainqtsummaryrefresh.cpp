#include "ovtestfinancemain.h"

#include "ovqueryresultqt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kMarkRole = Qt::UserRole + 1;
constexpr std::time_t kSecondsPerDay = 24 * 60 * 60;

// A refresh keeps the summary table when nothing it is built from changed; the first item of
// the table carries a mark, which a rebuild (new items) drops.
class FinanceMainSummaryRefresh : public FinanceMainFixture
{
protected:
    void SetUp() override
    {
        FinanceMainFixture::SetUp();
        widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
        widget<QComboBox>("breakdownCombo")->setCurrentText(QStringLiteral("Daily"));
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        mark();
    }

    QTableWidget* table() { return widget<OvQueryResultQt>("queryResult")->get_table(); }
    void mark()
    {
        ASSERT_NE(nullptr, table()->item(0, 0));
        table()->item(0, 0)->setData(kMarkRole, true);
    }
    bool marked()
    {
        const QTableWidgetItem* item = table()->item(0, 0);
        return item != nullptr && item->data(kMarkRole).toBool();
    }
    // A control set without its slot running, so that only the refresh can see the change.
    template <class Widget> void set_quietly(const char* name, std::function<void(Widget*)> set)
    {
        Widget* control = widget<Widget>(name);
        const QSignalBlocker blocker(control);
        set(control);
    }
};

TEST_F(FinanceMainSummaryRefresh, AnUnchangedRefreshKeepsTheTable)
{
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_TRUE(marked());
    // Later on the same day is no new day.
    set_now(kNow + 60);
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_TRUE(marked());
}

TEST_F(FinanceMainSummaryRefresh, EachChangeRebuildsTheTable)
{
    const struct {
        const char* change;
        std::function<void()> make;
    } cases[] = {
        {"commit",
         [this] {
             add_transaction('E', 7, m_cheque, m_rent, date(2013, 2, 1), "Bus", "", &m_file_db);
             ASSERT_EQ(OvErrC_ok, m_file_db.commit("Bus")) << m_echo.str();
         }},
        {"undo", [this] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()) << m_echo.str(); }},
        {"redo", [this] { ASSERT_EQ(OvErrC_ok, m_file_db.redo()) << m_echo.str(); }},
        {"breakdown",
         [this] {
             set_quietly<QComboBox>("breakdownCombo", [](QComboBox* combo) {
                 combo->setCurrentText(QStringLiteral("Monthly by month"));
             });
         }},
        {"report type",
         [this] {
             set_quietly<QComboBox>("reportCombo", [](QComboBox* combo) {
                 combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
             });
         }},
        {"cumulative",
         [this] {
             set_quietly<QCheckBox>("cumulativeCheckBox",
                                    [](QCheckBox* box) { box->setChecked(!box->isChecked()); });
         }},
        {"aggregate",
         [this] {
             set_quietly<QCheckBox>("aggregateCheckbox",
                                    [](QCheckBox* box) { box->setChecked(!box->isChecked()); });
         }},
        {"new day", [] { set_now(kNow + kSecondsPerDay); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        EXPECT_FALSE(marked());
        mark();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        EXPECT_TRUE(marked());
    }
}

} // namespace

// The summary paints its table as soon as it is filled: the scroll bars it shows then are those
// its layout keeps, not those of a guess the next layout takes back.
TEST_F(FinanceMainFixture, AChangedBreakdownIsPaintedWithTheScrollBarsOfItsLayout)
{
    window().resize(window().sizeHint().expandedTo(QSize(1240, 848)));
    window().show();
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QTableWidget* table = widget<OvQueryResultQt>("queryResult")->get_table();
    const auto bars = [table] {
        return std::vector<int>{
            table->verticalScrollBar()->isVisible(), table->verticalScrollBar()->maximum(),
            table->horizontalScrollBar()->isVisible(), table->horizontalScrollBar()->maximum()};
    };
    for (const char* breakdown : {"Daily", "Monthly by month", "Daily"}) {
        SCOPED_TRACE(breakdown);
        widget<QComboBox>("breakdownCombo")->setCurrentText(QString::fromLatin1(breakdown));
        const std::vector<int> painted = bars();
        QCoreApplication::processEvents();
        EXPECT_EQ(bars(), painted);
    }
}

} // namespace Orvalin
