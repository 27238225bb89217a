/*
 * Asks the user for the account or budget that is to receive moved transactions, and answers its
 * id, or -1 if none was chosen. The candidates are collected as name and id pairs, sorted by name
 * and shown by name only; the position picked leads back to the id.
 */
#include "financemoveqt.h"

#include "financedb.h"
#include "textutils.h"

#include <QComboBox>
#include <QInputDialog>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

int ov_finance_choose_move_target(QWidget* parent, const FinanceDB& db, bool accounts, int source)
{
    std::vector<std::pair<std::string, int>> choices;
    // Closed records and the source itself are never offered as targets.
    const auto offer = [&](const auto* record) {
        if (record != nullptr && !record->is_closed() && record->get_id() != source)
            choices.emplace_back(record->get_name(), record->get_id());
    };
    const int count = accounts ? db.get_account_count() : db.get_budget_count();
    for (int i = 0; i < count; ++i) {
        if (accounts)
            offer(db.get_account_at(i));
        else
            offer(db.get_budget_at(i));
    }
    // Sorting must come before the names are copied, since both lists have to share one order.
    // Records with equal names keep their database order.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& choice : choices)
        names.append(ov_to_qstring(choice.first));
    QInputDialog chooser(parent);
    chooser.setWindowTitle(accounts ? QStringLiteral("Move Account")
                                    : QStringLiteral("Move Budget"));
    chooser.setLabelText(accounts
                             ? QStringLiteral("Select the account to move the transactions to.")
                             : QStringLiteral("Select the budget to move the transactions to."));
    chooser.setComboBoxItems(names);
    chooser.setComboBoxEditable(false);
    if (chooser.exec() != QDialog::Accepted)
        return -1;
    // The position is read rather than the text, because two records may share a name: position 1
    // answers the id of choices[1]. An empty list has no current position and gives -1.
    const auto* combo = chooser.findChild<QComboBox*>();
    const int index = combo != nullptr ? combo->currentIndex() : -1;
    return index >= 0 && index < static_cast<int>(choices.size())
               ? choices[static_cast<std::size_t>(index)].second
               : -1;
}

} // namespace Orvalin
