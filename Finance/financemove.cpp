/*
 * Moves a list of transactions between two accounts or two budgets, one at a time; ids that no
 * longer exist are skipped, and moves made before a failure are not undone here.
 */
#include "financemove.h"

#include "financedb.h"
#include "overrfunctions.h"

namespace Orvalin {

int ov_finance_move_transactions(FinanceDB& db, const std::vector<int>& ids, bool accounts,
                                 int source, int target)
{
    for (const int id : ids) {
        Transaction* t = db.get_transaction(id);
        if (t == nullptr)
            continue;
        const int rc = accounts ? t->move_account(source, target) : t->move_budget(source, target);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
