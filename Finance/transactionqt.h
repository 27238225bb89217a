#pragma once

#include "ovdialogqt.h"

#include <QIcon>

#include <iosfwd>
#include <memory>

class QComboBox;

namespace Orvalin {

class FinanceDB;
class Transaction;

// The icons that mark a transaction side's state wherever sides are listed: one for Cleared,
// one for Locked, and a blank one for every other state, so that marked and unmarked rows line
// up.
class QtData
{
public:
    QtData();
    // Loads icons of its own; nothing is shared with the other.
    QtData(const QtData& other);
    virtual ~QtData();

    // Copies nothing: both hold the same icons already.
    QtData& operator=(const QtData& other);
    bool operator==(const QtData& other) const;

    // Loads the three icons from the resources again.
    void reset();
    virtual std::ostream& dump(std::ostream& out, int indent) const;

    const QIcon& get_icon(int state) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const QtData& data);

// The dialog in which one income, expense or transfer is filled in or changed: details,
// organisation, date, amount and the two sides its type uses. A side that is no longer New, and
// the date and amount once any side is, cannot be changed here. Leaving the organisation field
// completes the transaction from the latest one like it.
//
// The rest of the program reaches it only through create and edit, which run it inside the
// database's edit of the transaction: OK commits one undo step "Edit Transaction", anything else
// puts the transaction back as it was (and removes a new one).
class TransactionQt : public OvDialogQt
{
    Q_OBJECT

public:
    // A new transaction of the type, its sides preset to the account and the budget where they
    // name an open one (-1: none). OvErrC_ok after OK and after Cancel alike.
    static int create(FinanceDB* db, char type, int accountId, int budgetId, const QtData& icons,
                      QWidget* parent);
    // OvErrC_ok after a successful commit, OvErrC_okCancel when the dialog was not accepted.
    // isNew removes the transaction again when the dialog is not accepted.
    static int edit(FinanceDB* db, int id, bool isNew, const QtData& icons, QWidget* parent);

    // Fill a combo with the accounts (budgets) sorted by name, records of one name in container
    // order; with hideClosed a closed one is listed only when it is the selected one. Each entry
    // carries the id of its own record under Qt::UserRole. When the selected id is not listed
    // (-1 included), a blank first entry carrying -1 is added and selected.
    static int fill_account_combo(FinanceDB* db, QComboBox* combo, bool hideClosed, int selectedId);
    static int fill_budget_combo(FinanceDB* db, QComboBox* combo, bool hideClosed, int selectedId);

    // The transaction is the database's; the icons are copied, so they may go before the dialog.
    TransactionQt(FinanceDB* db, Transaction* transaction, const QtData& icons,
                  QWidget* parent = nullptr);
    // A dialog of its own on the same database, transaction and icons.
    TransactionQt(const TransactionQt& other);
    ~TransactionQt() override;

    TransactionQt& operator=(const TransactionQt& other);
    bool operator==(const TransactionQt& other) const;

    // Fills both completers: every description, and the organisations. The dialog does so once
    // it shows and has the focus: a large file has many words, and keys typed while the dialog
    // has not yet got the focus go to the window behind it, which drops them.
    void reset(bool all);
    std::ostream& dump(std::ostream& out, int indent) const override;

    // The form from the transaction, and back. apply writes only what the transaction's states
    // let the user change, and keeps the stored time and amount while their texts are the ones
    // load wrote.
    int load();
    int apply();

    // Keys typed since the command began, which wait for the program while it makes the dialog,
    // go to the dialog's fields once it shows, in their order: until the dialog shows they are
    // the window's behind it, which would drop them. Clicks meanwhile are dropped as a modal
    // dialog drops them.
    int exec() override;

private slots:
    void on_detailsField_editingFinished();
    void on_organisationField_editingFinished();
    void on_okButton_pressed();
    void on_cancelButton_pressed();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Impl;
    // The keys typed before the dialog showed, to its fields.
    void give_keys_ahead();
    // reset's words, once, then what the keys typed before them left to do.
    void fill_words();
    // The first check of OK that fails, as the message its warning shows; empty when all pass.
    QString check_form() const;
    // Whether the user changed the date or the amount into a text that does not read as one.
    bool is_date_mistyped() const;
    bool is_amount_mistyped() const;

    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const TransactionQt& dialog);

} // namespace Orvalin
