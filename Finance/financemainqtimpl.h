#pragma once

#include "financecommandsqt.h"
#include "financelistqt.h"
#include "financemainqt.h"
#include "ovgraphicssceneqt.h"
#include "ovidlist.h"
#include "ovupdatecounter.h"
#include "transactionqt.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

class QLineEdit;
class QTreeWidget;

namespace Orvalin {

class BalanceQt;
class FinanceDB;

// Everything the summary table and chart are built from. The daily summary of a large file takes
// over a second, so a refresh that finds these unchanged keeps the built table.
struct SummaryInputs {
    // The process-wide update counter: every commit, undo, redo and open advances it.
    OvUpdateStamp m_stamp = 0;
    // Today, from the date clock: the periods end with it.
    int m_year = 0;
    int m_dayOfYear = 0;
    bool m_summaryTab = false;
    bool m_fileLoaded = false;
    // The selections decide the summary's record and the table's selected rows.
    OvIdList m_accounts;
    OvIdList m_budgets;
    std::string m_breakdown;
    std::string m_reportType;
    bool m_cumulative = false;
    bool m_aggregate = false;

    bool operator==(const SummaryInputs& other) const
    {
        return m_stamp == other.m_stamp && m_year == other.m_year &&
               m_dayOfYear == other.m_dayOfYear && m_summaryTab == other.m_summaryTab &&
               m_fileLoaded == other.m_fileLoaded && m_accounts == other.m_accounts &&
               m_budgets == other.m_budgets && m_breakdown == other.m_breakdown &&
               m_reportType == other.m_reportType && m_cumulative == other.m_cumulative &&
               m_aggregate == other.m_aggregate;
    }
};

// What a list shows is made of: the change stamp and the records' list changes (a closing
// empties the store without a stamp, an undo replaces records), the listed record and the View
// choices. A list filled from the same shows the same rows, so a refill only sets the selection
// again.
struct ListSource {
    OvUpdateStamp m_stamp = 0;
    std::uint64_t m_recordChanges = 0;
    bool m_loaded = false;
    int m_listed = -1;
    bool m_showAll = false;
    bool m_newestFirst = false;

    bool operator==(const ListSource& other) const
    {
        return m_stamp == other.m_stamp && m_recordChanges == other.m_recordChanges &&
               m_loaded == other.m_loaded && m_listed == other.m_listed &&
               m_showAll == other.m_showAll && m_newestFirst == other.m_newestFirst;
    }
};

// Every account's and budget's all-time balance over every state, worked out once for both
// lists.
struct ListBalances {
    ListSource m_source;
    std::unordered_map<int, double> m_accounts;
    std::unordered_map<int, double> m_budgets;
};

// The window's private record, shared by the files that implement its parts.
struct FinanceMainQt::Impl {
    Impl(FinanceDB* db, FinanceMainQt& window)
        : m_db(db), m_scene(std::make_unique<OvGraphicsSceneQt>()),
          m_commands(&window, window, db, m_icons)
    {
    }

    FinanceDB* m_db;
    OvIdList m_accounts;
    OvIdList m_budgets;
    OvIdList m_transactions;
    // The list the user worked in last: it decides what Edit and Delete act on.
    QTreeWidget* m_currentList = nullptr;
    QtData m_icons;
    std::unique_ptr<OvGraphicsSceneQt> m_scene;
    // A child of the window; null while no statement window is open.
    BalanceQt* m_statement = nullptr;
    // A child of the window.
    QLineEdit* m_searchField = nullptr;
    // The id of the transaction Find found last; -1: search from the first.
    int m_findPosition = -1;
    bool m_toolBarFilled = false;
    // Whether the next part of the work after a refresh is waiting its turn: one at a time.
    bool m_workWaiting = false;
    // What the summary shown was built from; empty before the first build and after a failed one.
    std::optional<SummaryInputs> m_summaryBuilt;
    // What each list was filled from last; empty before the first fill.
    std::optional<ListSource> m_accountsFilled;
    std::optional<ListSource> m_budgetsFilled;
    std::optional<ListSource> m_transactionsFilled;
    // The transaction list's rows, in its order.
    FinanceListRows m_transactionRows;
    // What the rows of each context were last written of, shown or ahead.
    std::map<FinanceListContext, ListSource> m_rowsMadeOf;
    std::optional<ListBalances> m_balances;
    // The transaction commands, shared with the statement window; they hold the command scope.
    FinanceCommandsQt m_commands;
};

} // namespace Orvalin
