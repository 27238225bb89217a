#pragma once

#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>

namespace Orvalin {

class FinanceDB;

// The dialog that replaces one description, or one organisation, by another in every
// transaction at once: each whose chosen field is exactly the From text (case and blanks
// included), whatever its states, takes the To text. It changes the transactions in memory and
// commits nothing; its caller runs it with exec and then commits "Bulk Edit", whatever the
// result (after Cancel nothing has changed).
class BulkChangeQt : public OvDialogQt
{
    Q_OBJECT

public:
    explicit BulkChangeQt(FinanceDB* db, QWidget* parent = nullptr);
    // A dialog of its own on the same database.
    BulkChangeQt(const BulkChangeQt& other);
    ~BulkChangeQt() override;

    BulkChangeQt& operator=(const BulkChangeQt& other);
    bool operator==(const BulkChangeQt& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // One completer for both fields, over the descriptions or the organisations as the field
    // combo says.
    int fill_completer();

private slots:
    void on_fieldCombo_currentIndexChanged(int index);
    void on_okButton_pressed();
    void on_cancelButton_pressed();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const BulkChangeQt& dialog);

} // namespace Orvalin
