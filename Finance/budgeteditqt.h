#pragma once

#include "namededitqt.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class Budget;
class FinanceDB;

// The dialog in which a new budget is named or an existing one renamed. Reached only through
// create and edit, which run it inside the database's edit of the budget: OK commits one undo
// step "Edit Budget", anything else puts the budget back (and removes a new one).
class BudgetEditQt : public NamedEditQt
{
    Q_OBJECT

public:
    // OvErrC_ok after OK and after Cancel alike.
    static int create(FinanceDB* db, QWidget* parent);
    // OvErrC_ok after a commit, OvErrC_okCancel when the dialog was not accepted; an id that
    // names no budget raises "Could not find entry <id>" before any edit begins.
    static int edit(FinanceDB* db, int id, bool isNew, QWidget* parent);

    // The budget is the database's.
    BudgetEditQt(FinanceDB* db, Budget* budget, QWidget* parent = nullptr);
    // A dialog of its own on the same database and budget.
    BudgetEditQt(const BudgetEditQt& other);
    ~BudgetEditQt() override;

    BudgetEditQt& operator=(const BudgetEditQt& other);
    bool operator==(const BudgetEditQt& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

protected:
    QLineEdit* name_field() const override;
    std::string record_name() const override;
    void set_record_name(const std::string& name) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const BudgetEditQt& dialog);

} // namespace Orvalin
