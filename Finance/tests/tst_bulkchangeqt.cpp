/*
 * Runs the bulk change dialog over five prepared transactions and checks which descriptions or
 * organisations it rewrites, what it offers as completions and where the completion popup opens.
 * The fixture refills the database for each test, and its run() drives the modal dialog through a
 * step set up before exec() starts. The stored texts are then read back in creation order, so the
 * expected lists depend on the order in which SetUp adds the transactions. Tests that look at the
 * widgets build the dialog themselves.
 */
#include "bulkchangeqt.h"
#include "ovtestfinancedialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

// These are positions in the combo, so reordering its entries breaks the run() calls; FormAndDump
// ties the numbers to the visible labels.
constexpr int kDescription = 0; // the field combo's entries
constexpr int kOrganisation = 1;

// The rows of the completer's model.
std::vector<std::string> completions(QLineEdit* field)
{
    std::vector<std::string> rows;
    // Null without a completer, which ends the loop at once and returns an empty list. This is the
    // full model and not completionModel(), so the rows do not depend on the text typed so far.
    const QAbstractItemModel* model = field->completer() ? field->completer()->model() : nullptr;
    for (int row = 0; model && row < model->rowCount(); ++row)
        rows.push_back(ov_from_qstring(model->index(row, 0).data().toString()));
    return rows;
}

class BulkChangeDialog : public FinanceDialogFixture
{
protected:
    void SetUp() override
    {
        FinanceDialogFixture::SetUp();
        const int bank = add_account("Bank")->get_id();
        const int home = add_budget("Home")->get_id();
        // The texts are near misses of each other, differing in case or a trailing space, and
        // "Rent" is both a description and an organisation. A loose match or a change to the wrong
        // field therefore shows up.
        const std::pair<const char*, const char*> texts[] = {
            {"Rent", "Landlord"}, {"rent", "Landlord"}, {"Rent ", "Agency"},
            {"Rent", "Rent"},     {"Food", "Rent"},
        };
        for (const auto& [description, organisation] : texts)
            m_ts.push_back(
                add_transaction('E', 10, bank, home, date(2013, 5, 1), description, organisation));
        // A locked transaction is renamed like the others.
        set_side(m_ts[3], bank, Transaction::Locked);
        set_side(m_ts[3], home, Transaction::Locked);
    }

    // Runs the dialog as its callers do: chooses the field, types From and To, presses.
    int run(int field, const std::string& from, const std::string& to, const char* button)
    {
        BulkChangeQt dialog(&m_db);
        // exec() blocks in its own event loop, so the step has to exist before it is called; the
        // button press at the end is what lets exec() return.
        OvTestDialogStep on([&](QDialog& shown) {
            ov_test_combo(shown, "fieldCombo")->setCurrentIndex(field);
            ov_test_type(shown, "fromField", from);
            ov_test_type(shown, "toField", to);
            ov_test_press(shown, button);
        });
        // 1 is QDialog::Accepted and 0 is QDialog::Rejected.
        return dialog.exec();
    }

    std::vector<std::string> descriptions() const
    {
        std::vector<std::string> texts;
        for (const Transaction* t : m_ts)
            texts.push_back(t->get_description());
        return texts;
    }

    std::vector<std::string> organisations() const
    {
        std::vector<std::string> texts;
        for (const Transaction* t : m_ts)
            texts.push_back(t->get_organisation());
        return texts;
    }

    // Entry i belongs to entry i of the expected lists; entry 3 is the locked transaction.
    std::vector<Transaction*> m_ts;
};

} // namespace

TEST_F(BulkChangeDialog, OkRenamesExactMatchesOfTheChosenFieldOnly)
{
    using Texts = std::vector<std::string>;
    struct Case {
        int field;
        const char* from;
        const char* to;
        Texts descriptions;
        Texts organisations;
    };
    const Texts descriptionsBefore = {"Rent", "rent", "Rent ", "Rent", "Food"};
    const Texts organisationsBefore = {"Landlord", "Landlord", "Agency", "Rent", "Rent"};
    // "Rent" changes entries 0 and 3, "rent" only entry 1, and "Rent " with its space only entry
    // 2. An empty To clears the text, and a From that matches nothing still closes the dialog with
    // OK.
    const Case kCases[] = {
        {kDescription,
         "Rent",
         "Housing",
         {"Housing", "rent", "Rent ", "Housing", "Food"},
         organisationsBefore},
        {kDescription,
         "rent",
         "Housing",
         {"Rent", "Housing", "Rent ", "Rent", "Food"},
         organisationsBefore},
        {kDescription, "Rent ", "", {"Rent", "rent", "", "Rent", "Food"}, organisationsBefore},
        {kDescription, "Nothing", "Housing", descriptionsBefore, organisationsBefore},
        {kOrganisation,
         "Rent",
         "Owner",
         descriptionsBefore,
         {"Landlord", "Landlord", "Agency", "Owner", "Owner"}},
        {kOrganisation, "landlord", "Owner", descriptionsBefore, organisationsBefore},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.field) + ": '" + c.from + "' to '" + c.to + "'");
        // The cases share one database, so the previous renames are undone first. Otherwise
        // entries 0 and 3 would still read "Housing" when the second case expects "Rent".
        for (size_t i = 0; i < m_ts.size(); ++i) {
            m_ts[i]->set_description(descriptionsBefore[i]);
            m_ts[i]->set_organisation(organisationsBefore[i]);
        }
        EXPECT_EQ(1, run(c.field, c.from, c.to, "okButton"));
        EXPECT_EQ(c.descriptions, descriptions());
        EXPECT_EQ(c.organisations, organisations());
    }
    EXPECT_EQ(Transaction::Locked, m_ts[3]->get_state(m_ts[3]->get_from_account()));
}

TEST_F(BulkChangeDialog, CancelChangesNothing)
{
    // Taken after SetUp's own changes. An equal stamp afterwards also rules out a recorded change
    // that the descriptions would not show.
    const OvUpdateStamp before = m_db.get_last_update();
    EXPECT_EQ(0, run(kDescription, "Rent", "Housing", "cancelButton"));
    EXPECT_EQ((std::vector<std::string>{"Rent", "rent", "Rent ", "Rent", "Food"}), descriptions());
    EXPECT_TRUE(before == m_db.get_last_update());
}

TEST_F(BulkChangeDialog, BothFieldsShareOneCompleterOverTheChosenField)
{
    BulkChangeQt dialog(&m_db);
    QLineEdit* from = ov_test_field(dialog, "fromField");
    QLineEdit* to = ov_test_field(dialog, "toField");
    QComboBox* field = ov_test_combo(dialog, "fieldCombo");
    ASSERT_NE(nullptr, from->completer());
    EXPECT_EQ(from->completer(), to->completer());
    EXPECT_EQ(kDescription, field->currentIndex());
    // Duplicates are merged, since two transactions hold "Rent", and the order is case-sensitive:
    // capitals sort before "rent", and "Rent" before the longer "Rent ".
    EXPECT_EQ((std::vector<std::string>{"Food", "Rent", "Rent ", "rent"}), completions(from));

    // A half-typed text has to survive the switch of field, which replaces only the completions.
    from->setText(QStringLiteral("Ren"));
    field->setCurrentIndex(kOrganisation);
    EXPECT_EQ((std::vector<std::string>{"Agency", "Landlord", "Rent"}), completions(from));
    EXPECT_EQ(from->completer(), to->completer());
    EXPECT_EQ(QStringLiteral("Ren"), from->text());

    field->setCurrentIndex(kDescription);
    EXPECT_EQ((std::vector<std::string>{"Food", "Rent", "Rent ", "rent"}), completions(to));
}

TEST_F(BulkChangeDialog, TheFromFieldsCompletionsLeaveTheToFieldClear)
{
    BulkChangeQt dialog(&m_db);
    OvTestDialogStep on([&](QDialog& shown) {
        QLineEdit* from = ov_test_field(shown, "fromField");
        QLineEdit* to = ov_test_field(shown, "toField");
        from->setFocus(Qt::OtherFocusReason);
        // Real key clicks are needed, because QLineEdit opens its completer on user edits and not
        // on setText().
        QTest::keyClicks(from, QStringLiteral("R"));
        QWidget* popup = from->completer()->popup();
        ASSERT_TRUE(popup->isVisible());
        // The popup is a window of its own with its geometry in screen coordinates, so the field's
        // rectangle is mapped to those before the two are compared.
        const QRect toField(to->mapToGlobal(QPoint(0, 0)), to->size());
        EXPECT_FALSE(popup->geometry().intersects(toField));
        // Typing on keeps it clear.
        QTest::keyClicks(from, QStringLiteral("e"));
        ASSERT_TRUE(popup->isVisible());
        EXPECT_FALSE(popup->geometry().intersects(toField));
        // The To field's own completions open below its text, as the toolkit puts them.
        to->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(to, QStringLiteral("F"));
        ASSERT_TRUE(to->completer()->popup()->isVisible());
        // Measured from the middle of the field, so a popup that slightly overlaps its lower edge
        // still passes.
        EXPECT_GT(to->completer()->popup()->geometry().top(), toField.center().y());
        ov_test_press(shown, "cancelButton");
    });
    dialog.exec();
}

TEST_F(BulkChangeDialog, FormAndDump)
{
    BulkChangeQt dialog(&m_db);
    // The object name is the bare class name, while the meta-object reports it with its namespace.
    EXPECT_EQ(QStringLiteral("BulkChangeQt"), dialog.objectName());
    EXPECT_STREQ("Orvalin::BulkChangeQt", dialog.metaObject()->className());
    EXPECT_EQ(QStringLiteral("Bulk Change"), dialog.windowTitle());
    EXPECT_FALSE(dialog.windowIcon().isNull());
    QComboBox* field = ov_test_combo(dialog, "fieldCombo");
    ASSERT_EQ(2, field->count());
    EXPECT_EQ(QStringLiteral("Description"), field->itemText(kDescription));
    EXPECT_EQ(QStringLiteral("Organisation"), field->itemText(kOrganisation));
    std::ostringstream out;
    out << dialog;
    EXPECT_EQ("BulkChangeQt\n Base Class\n    OvDialogQt\n", out.str());
}

} // namespace Orvalin
