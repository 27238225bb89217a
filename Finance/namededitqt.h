#pragma once

#include "financedb.h"
#include "financeeditqt.h"
#include "ovdialogqt.h"
#include "overrdetails.h"
#include "overrfunctions.h"

#include <string>

class QLineEdit;

namespace Orvalin {

// What the account and the budget dialog share: a form with a name field, OK that stores the
// name exactly as typed (blanks around it and a name another record has included) and refuses
// an empty or blank one with a warning, the dialog staying open, Cancel, and the create and edit
// protocol around them. A derived dialog builds its form and gives access to
// its field and its record's name.
class NamedEditQt : public OvDialogQt
{
    Q_OBJECT

public:
    ~NamedEditQt() override;

    // nameField := the record's name.
    int load();

protected:
    explicit NamedEditQt(QWidget* parent);
    NamedEditQt(const NamedEditQt& other);
    NamedEditQt& operator=(const NamedEditQt& other);

    virtual QLineEdit* name_field() const = 0;
    virtual std::string record_name() const = 0;
    virtual void set_record_name(const std::string& name) = 0;

    // A new record made by the database's make, then Dialog::edit on it as new. OvErrC_ok after
    // OK and after Cancel alike.
    template <class Dialog, class Record>
    static int create_record(FinanceDB* db, int (FinanceDB::*make)(Record*&), QWidget* parent);
    // The edit of a record looked up by id (null: none), committed under the label on OK.
    // OvErrC_ok after a commit, OvErrC_okCancel when the dialog was not accepted.
    template <class Dialog, class Record>
    static int edit_record(FinanceDB* db, Record* record, int id, bool isNew,
                           const std::string& label, QWidget* parent);

private slots:
    void on_okButton_pressed();
    void on_cancelButton_pressed();
};

template <class Dialog, class Record>
int NamedEditQt::create_record(FinanceDB* db, int (FinanceDB::*make)(Record*&), QWidget* parent)
{
    try {
        Record* record = nullptr;
        if (ov_err_is_error((db->*make)(record)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(Dialog::edit(db, record->get_id(), true, parent)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

template <class Dialog, class Record>
int NamedEditQt::edit_record(FinanceDB* db, Record* record, int id, bool isNew,
                             const std::string& label, QWidget* parent)
{
    try {
        if (!record)
            return ov_err_warning(OvErrC_NullPointer, OV_HERE, "Could not find entry %d", id);
        const int rc = ov_finance_run_edit<Dialog>(db, id, isNew, label, db, record, parent);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return rc;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

} // namespace Orvalin
