/*
 * Gives the class registry a creator for each finance class under its kName; Transaction also
 * hands over its known form. FinanceDB's default constructor calls this before registering its
 * containers.
 */
#include "financeclasses.h"
#include "account.h"
#include "budget.h"
#include "financequery.h"
#include "transaction.h"

namespace Orvalin {

void ov_register_finance_classes()
{
    OvObject::register_creator(Account::kName, &Account::create);
    OvObject::register_creator(Budget::kName, &Budget::create);
    OvObject::register_known_form_creator(Transaction::kName, &Transaction::create,
                                          Transaction::known_form());
    OvObject::register_creator(FinanceQuery::kName, &FinanceQuery::create);
}

} // namespace Orvalin
