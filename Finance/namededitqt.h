#pragma once

#include "account.h"
#include "budget.h"
#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>
#include <string>

class QLineEdit;

namespace Orvalin {

class FinanceDB;

// What tells the account dialog from the budget dialog on the screen.
struct NamedEditTexts {
    const char* m_className; // also the form's object name, under which its geometry is kept
    const char* m_title;     // also the undo step OK commits
    const char* m_icon;
    const char* m_label;
};

// What the account and the budget dialog share: one form with a name field under the texts of
// the kind, OK that stores the name exactly as typed (blanks around it and a name another record
// has included) and refuses an empty or blank one with a warning, the dialog staying open, and
// Cancel. NamedRecordEditQt adds the record and the create and edit protocol around them.
class NamedEditQt : public OvDialogQt
{
    Q_OBJECT

public:
    ~NamedEditQt() override;

    // nameField := the record's name.
    int load();

    // The class name, a "Base Class" section and the dialog part one level deeper.
    std::ostream& dump(std::ostream& out, int indent) const override;

protected:
    NamedEditQt(const NamedEditTexts& texts, QWidget* parent);
    NamedEditQt& operator=(const NamedEditQt& other);

    virtual std::string record_name() const = 0;
    virtual void set_record_name(const std::string& name) = 0;

private slots:
    void on_okButton_pressed();
    void on_cancelButton_pressed();

private:
    QLineEdit* name_field() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The dialog in which a new record of the database is named or an existing one renamed, Dialog
// being the class itself. Reached only through create and edit, which run it inside the
// database's edit of the record: OK commits one undo step under the title, anything else puts
// the record back (and removes a new one). Made for accounts and budgets only.
template <class Dialog, class Record> class NamedRecordEditQt : public NamedEditQt
{
public:
    // A new record, then edit on it as new. OvErrC_ok after OK and after Cancel alike.
    static int create(FinanceDB* db, QWidget* parent);
    // OvErrC_ok after a commit, OvErrC_okCancel when the dialog was not accepted; an id that
    // names no record of the kind raises "Could not find entry <id>" before any edit begins.
    static int edit(FinanceDB* db, int id, bool isNew, QWidget* parent);

    // The record is the database's.
    NamedRecordEditQt(FinanceDB* db, Record* record, QWidget* parent = nullptr);
    // A dialog of its own on the same database and record.
    NamedRecordEditQt(const NamedRecordEditQt& other)
        : NamedRecordEditQt(other.m_db, other.m_record, other.parentWidget())
    {
    }

    NamedRecordEditQt& operator=(const NamedRecordEditQt& other)
    {
        NamedEditQt::operator=(other);
        return *this;
    }
    bool operator==(const Dialog& other) const { return OvDialogQt::operator==(other); }

    friend std::ostream& operator<<(std::ostream& out, const Dialog& dialog)
    {
        return dialog.dump(out, 0);
    }

protected:
    std::string record_name() const override { return m_record->get_name(); }
    void set_record_name(const std::string& name) override { m_record->set_name(name); }

private:
    FinanceDB* m_db;
    Record* m_record;
};

// The twins, whose texts, lookup and creation namededitqt.cpp gives.
class AccountEditQt : public NamedRecordEditQt<AccountEditQt, Account>
{
    Q_OBJECT
    using NamedRecordEditQt::NamedRecordEditQt;
};

class BudgetEditQt : public NamedRecordEditQt<BudgetEditQt, Budget>
{
    Q_OBJECT
    using NamedRecordEditQt::NamedRecordEditQt;
};

} // namespace Orvalin
