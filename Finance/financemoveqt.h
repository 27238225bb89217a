#pragma once

// The move itself is the model's; a window asks for its target here.
#include "financemove.h"

class QWidget;

namespace Orvalin {

class FinanceDB;

// Asks for the open account (or budget) other than the source to move transactions to. The
// names are offered sorted, equal names in the container's order, and the choice maps back by
// its position, so of two records with one name the one chosen is answered. -1 on Cancel.
int ov_finance_choose_move_target(QWidget* parent, const FinanceDB& db, bool accounts, int source);

} // namespace Orvalin
