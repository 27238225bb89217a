/*
 * Checks the dialogs that name an account or a budget by opening them and acting as a user would.
 * NamedDialog holds what differs between the two, so each test body is written once and runs for
 * both kinds. A typical test adds a committed record, notes the undo steps, arms a step that will
 * type and press a button, and then calls the static create or edit, during which that step runs.
 * Afterwards it compares the database, the steps and the returned code with what it noted.
 */
#include "namededitqt.h"
#include "ovtestfinancedialog.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

// What differs between the account and the budget dialog, and the other kind of record, whose
// id either dialog refuses.
template <class Record> struct NamedDialog;

// Each member here needs a counterpart of the same name and signature in the budget version,
// because the shared test bodies are compiled against both.
template <> struct NamedDialog<Account> {
    using Dialog = AccountEditQt;
    static constexpr const char* kClass = "AccountEditQt";
    static constexpr const char* kTitle = "Edit Account";
    static constexpr const char* kLabel = "Account Name";
    static int count(const FinanceDB& db) { return db.get_account_count(); }
    static Account* get(const FinanceDB& db, int id) { return db.get_account(id); }
    static int make(FinanceDB& db, Account*& out) { return db.create_account(out); }
    static int other_id(FinanceDB& db)
    {
        Budget* budget = nullptr;
        // The pointer is read only after a successful create; a failure gives -1 instead of an id.
        return ov_err_is_error(db.create_budget(budget)) ? -1 : budget->get_id();
    }
};

template <> struct NamedDialog<Budget> {
    using Dialog = BudgetEditQt;
    static constexpr const char* kClass = "BudgetEditQt";
    static constexpr const char* kTitle = "Edit Budget";
    static constexpr const char* kLabel = "Budget Name";
    static int count(const FinanceDB& db) { return db.get_budget_count(); }
    static Budget* get(const FinanceDB& db, int id) { return db.get_budget(id); }
    static int make(FinanceDB& db, Budget*& out) { return db.create_budget(out); }
    static int other_id(FinanceDB& db)
    {
        // A real account is created so that the budget dialog gets an id that exists but belongs
        // to the wrong kind of record.
        Account* account = nullptr;
        return ov_err_is_error(db.create_account(account)) ? -1 : account->get_id();
    }
};

template <class Record> class NamedEditDialog : public FinanceDialogFixture
{
protected:
    using Kind = NamedDialog<Record>;
    using Dialog = typename Kind::Dialog;

    void SetUp() override
    {
        // The base fixture comes first, so that its setup is complete before the database used by
        // the tests is made.
        FinanceDialogFixture::SetUp();
        create_named(m_named);
    }

    // A committed record of the name.
    int add_named(const std::string& name)
    {
        Record* record = nullptr;
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // int, so a failure here is only recorded.
        EXPECT_EQ(OvErrC_ok, Kind::make(m_named, record));
        record->set_name(name);
        // The commit closes a step of its own. Tests that read the steps after this call therefore
        // see "Setup" in their starting list and count only what the dialog adds.
        EXPECT_EQ(OvErrC_ok, m_named.commit("Setup")) << m_echo.str();
        return record->get_id();
    }

    // Runs create or edit as the main window does: types the name and presses the button.
    int create(const std::string& name, const char* button)
    {
        // The step must be armed before create is called, because control comes back here only
        // once the dialog has been answered. The references it captures stay valid for that whole
        // call.
        OvTestDialogStep on([&](QDialog& dialog) { answer(dialog, name, button); });
        return Dialog::create(&m_named, nullptr);
    }

    // Returns the dialog's own code: OvErrC_ok after the OK button and OvErrC_okCancel after
    // Cancel. The create function differs, as it gives OvErrC_ok in both cases.
    int edit(int id, const std::string& name, const char* button)
    {
        OvTestDialogStep on([&](QDialog& dialog) { answer(dialog, name, button); });
        return Dialog::edit(&m_named, id, false, nullptr);
    }

    static void answer(QDialog& dialog, const std::string& name, const char* button)
    {
        // The title is checked before anything is typed, so a wrong dialog shows up as such and
        // not just as a failure further on.
        EXPECT_EQ(QLatin1String(Kind::kTitle), dialog.windowTitle());
        ov_test_type(dialog, "nameField", name);
        ov_test_press(dialog, button);
    }

    FinanceDB m_named;
};

using RecordKinds = ::testing::Types<Account, Budget>;
// Instantiates every test below once per record kind. The fixture is then a dependent base class,
// which is why the test bodies reach its members through this-> or TestFixture.
TYPED_TEST_SUITE(NamedEditDialog, RecordKinds);

} // namespace

TYPED_TEST(NamedEditDialog, CreateAndOkAddsTheRecordInOneUndoStep)
{
    using Kind = typename TestFixture::Kind;
    const std::vector<std::string> before = this->steps();
    EXPECT_EQ(OvErrC_ok, this->create("Savings", "okButton"));
    ASSERT_EQ(1, Kind::count(this->m_named));
    std::vector<std::string> expected = before;
    // The new step carries the dialog's title as its name. Comparing whole lists proves that
    // exactly one step was added and that the earlier ones are untouched.
    expected.push_back(Kind::kTitle);
    EXPECT_EQ(expected, this->steps());
    const std::string journal = this->journal();
    EXPECT_NE(std::string::npos, journal.find(Kind::kTitle)) << journal;
    EXPECT_NE(std::string::npos, journal.find("Savings")) << journal;
}

TYPED_TEST(NamedEditDialog, CancelOnANewRecordAddsNothing)
{
    using Kind = typename TestFixture::Kind;
    const std::vector<std::string> before = this->steps();
    const std::string journal = this->journal();
    // Cancelling a new record still counts as success, so the unchanged count, steps and journal
    // are what show that nothing was added.
    EXPECT_EQ(OvErrC_ok, this->create("Savings", "cancelButton"));
    EXPECT_EQ(0, Kind::count(this->m_named));
    EXPECT_EQ(before, this->steps());
    EXPECT_EQ(journal, this->journal());
}

TYPED_TEST(NamedEditDialog, NamesAreStoredAsTyped)
{
    using Kind = typename TestFixture::Kind;
    const int id = this->add_named("Bank");
    this->add_named("Cash");
    // "Cash" is already the name of the second record, so duplicates are accepted; " Bank  " must
    // keep its outer blanks, so nothing is trimmed.
    for (const char* name : {"Cash", " Bank  "}) {
        SCOPED_TRACE(std::string("'") + name + "'");
        EXPECT_EQ(OvErrC_ok, this->edit(id, name, "okButton"));
        EXPECT_EQ(name, Kind::get(this->m_named, id)->get_name());
    }
}

TYPED_TEST(NamedEditDialog, AnEmptyOrBlankNameIsRefusedAndTheDialogStaysOpen)
{
    using Kind = typename TestFixture::Kind;
    const int id = this->add_named("Bank");
    for (const char* blank : {"", "   ", "\t"}) {
        SCOPED_TRACE(std::string("'") + blank + "'");
        // Both results are collected inside the step and checked after edit returns, when the
        // dialog can no longer be asked.
        bool openAfterWarning = false;
        std::vector<QString> warnings;
        OvTestDialogStep on([&](QDialog& dialog) {
            ov_test_type(dialog, "nameField", blank);
            {
                // The inner block ends the driver's life before the dialog is used again, so it
                // covers only the press that raises the warning.
                OvTestDialogDriver driver;
                driver.arm(QLatin1String(Kind::kTitle), {QStringLiteral("OK")});
                ov_test_press(dialog, "okButton");
                for (const auto& seen : driver.seen())
                    warnings.push_back(seen.text);
            }
            // This has to be read before the second press of OK, which closes the dialog with a
            // valid name.
            openAfterWarning = dialog.isVisible();
            ov_test_type(dialog, "nameField", "Main bank");
            ov_test_press(dialog, "okButton");
        });
        EXPECT_EQ(OvErrC_ok, TestFixture::Dialog::edit(&this->m_named, id, false, nullptr));
        EXPECT_EQ(std::vector<QString>{QStringLiteral("You will need to fill in a name.")},
                  warnings);
        EXPECT_TRUE(openAfterWarning);
        EXPECT_EQ("Main bank", Kind::get(this->m_named, id)->get_name());
        // Puts the old name back, so that each blank text is tried on a record called "Bank".
        this->edit(id, "Bank", "okButton");
    }
}

TYPED_TEST(NamedEditDialog, RenameIsOneStepThatUndoTakesBack)
{
    using Kind = typename TestFixture::Kind;
    const int id = this->add_named("Bank");
    // Taken after add_named, so the expected list already holds the setup step and grows by the
    // rename alone.
    const std::vector<std::string> before = this->steps();
    EXPECT_EQ(OvErrC_ok, this->edit(id, "Main bank", "okButton"));
    EXPECT_EQ("Main bank", Kind::get(this->m_named, id)->get_name());
    std::vector<std::string> expected = before;
    expected.push_back(Kind::kTitle);
    EXPECT_EQ(expected, this->steps());
    ASSERT_EQ(OvErrC_ok, this->m_named.undo()) << this->m_echo.str();
    // Undo must take back the rename and not the record itself; stopping here also keeps the next
    // line from reading through a null pointer.
    ASSERT_NE(nullptr, Kind::get(this->m_named, id));
    EXPECT_EQ("Bank", Kind::get(this->m_named, id)->get_name());
}

TYPED_TEST(NamedEditDialog, CancelKeepsTheOldNameAndLeavesNothingLocked)
{
    using Kind = typename TestFixture::Kind;
    const int id = this->add_named("Bank");
    EXPECT_EQ(OvErrC_okCancel, this->edit(id, "Main bank", "cancelButton"));
    EXPECT_EQ("Bank", Kind::get(this->m_named, id)->get_name());
    EXPECT_FALSE(Kind::get(this->m_named, id)->is_locked());
    // Nothing stays locked: the next edit begins.
    EXPECT_EQ(OvErrC_ok, this->edit(id, "Main bank", "okButton"));
}

TYPED_TEST(NamedEditDialog, AnIdOfAnotherKindOpensNoDialog)
{
    const int other = TestFixture::Kind::other_id(this->m_named);
    // The first id belongs to a record of the other kind and 999 to no record at all; both must
    // end in the same warning.
    for (int id : {other, 999}) {
        SCOPED_TRACE(id);
        // Any dialog would be one nobody expects.
        OvTestDialogDriver driver;
        const int rc = TestFixture::Dialog::edit(&this->m_named, id, false, nullptr);
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(OvErrSeverity_Warning, this->m_error->get_severity());
        EXPECT_EQ(OvErrC_NullPointer, this->m_error->get_code());
        const std::string text = "Could not find entry " + std::to_string(id);
        EXPECT_NE(std::string::npos, this->m_echo.str().find(text)) << this->m_echo.str();
    }
}

TYPED_TEST(NamedEditDialog, FormShowsTheNameUnderItsLabel)
{
    using Kind = typename TestFixture::Kind;
    const int id = this->add_named("Bank");
    // The dialog is built directly and never run, so the test has to call load itself before the
    // fields hold the record's name.
    typename TestFixture::Dialog dialog(&this->m_named, Kind::get(this->m_named, id));
    ASSERT_EQ(OvErrC_ok, dialog.load());
    EXPECT_EQ(QLatin1String(Kind::kClass), dialog.objectName());
    // Qt's class name includes the namespace while the object name does not, so for accounts this
    // expects "Orvalin::AccountEditQt" beside "AccountEditQt".
    EXPECT_EQ("Orvalin::" + std::string(Kind::kClass), dialog.metaObject()->className());
    EXPECT_EQ(QLatin1String(Kind::kTitle), dialog.windowTitle());
    EXPECT_FALSE(dialog.windowIcon().isNull());
    EXPECT_EQ(QLatin1String(Kind::kLabel), ov_test_widget<QLabel>(dialog, "label")->text());
    EXPECT_EQ(QStringLiteral("Bank"), ov_test_field(dialog, "nameField")->text());
    std::ostringstream out;
    out << dialog;
    EXPECT_EQ(std::string(Kind::kClass) + "\n Base Class\n    OvDialogQt\n", out.str());
}

} // namespace Orvalin
