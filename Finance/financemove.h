#pragma once

#include <vector>

namespace Orvalin {

class FinanceDB;

// Moves each of the transactions that exists from the source account (or budget) to the
// target; the first failure is answered.
int ov_finance_move_transactions(FinanceDB& db, const std::vector<int>& ids, bool accounts,
                                 int source, int target);

} // namespace Orvalin
