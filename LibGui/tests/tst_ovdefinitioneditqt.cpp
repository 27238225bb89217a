/*
 * Runs one set of tests over two editors, one for queries and one for object specs. Two structs
 * hold what differs between them, and the fixture template takes one as its Kind, so each test
 * body is written once and run for both. Some tests drive an editor object directly through
 * load(), its fields and its build button. Others call the static edit(), which opens the dialog
 * itself, so the driver has to be armed before it; they then check the returned definition, the
 * database and the undo labels.
 */
#include "ovqueryeditqt.h"
#include "ovspeceditqt.h"
#include "ovtestdialogdriver.h"
#include "ovtestschema.h"
#include "textutils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>
#include <vector>

using namespace Orvalin;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");
const QString kBuild = QStringLiteral("Build");
const QString kBuildErrorTitle = QStringLiteral("Build Error");

// The query editor and the spec editor, each with its form's names, texts and undo labels.
struct QueryKind {
    using Editor = OvQueryEditQt;
    using Definition = OvQuery;
    static constexpr const char* kTitle = "Edit Query";
    static constexpr const char* kNameField = "queryNameField";
    static constexpr const char* kTextField = "queryDetails";
    static constexpr const char* kRefusal = "There is an error in this query (see build results).";
    static constexpr const char* kAddLabel = "Add query";
    static constexpr const char* kEditLabel = "Edit objectquery";
    static constexpr const char* kDeleteLabel = "Delete query";
    // A printf-style pattern; the test fills in the id through ov_format() to get the exact
    // message.
    static constexpr const char* kNotFound = "Could not locate query id %d";
    static constexpr const char* kCloneNotFound = "Could not clone query id %d";
    // The definition of this kind that the fixture's database must already hold; the tests edit
    // and clone it.
    static constexpr const char* kSource = "Monthly";
    // Tells whether a cancel resolves the restored text again, in which case edit() returns an
    // error if that text was bad to begin with.
    static constexpr bool kCancelResolves = false;
    static std::string good() { return kGoodQueryText; }
    static std::string error_on_line_3() { return kQueryErrorOnLine3; }
    static std::string error_on_line_1() { return kQueryErrorOnLine1; }
    static Definition* find(const OvDatabase& db, const std::string& name)
    {
        return db.find_query(name);
    }
};

struct SpecKind {
    using Editor = OvSpecEditQt;
    using Definition = OvObjectSpec;
    static constexpr const char* kTitle = "Edit Object Spec";
    static constexpr const char* kNameField = "specNameField";
    static constexpr const char* kTextField = "specDetails";
    static constexpr const char* kRefusal = "There is an error in this spec (see build results).";
    static constexpr const char* kAddLabel = "Add objectspec";
    static constexpr const char* kEditLabel = "Edit objectspec";
    static constexpr const char* kDeleteLabel = "Delete objectspec";
    static constexpr const char* kNotFound = "Could not locate spec id %d";
    static constexpr const char* kCloneNotFound = "Could not clone spec id %d";
    static constexpr const char* kSource = "Loose";
    static constexpr bool kCancelResolves = true;
    static std::string good() { return "$<Amount> = init(\"0\");\n"; }
    static std::string error_on_line_3()
    {
        // The first two lines are well formed and only the third lacks its "=" and value, so a
        // build has to get past two good lines before it fails.
        return "$<A> = init(\"0\");\n$<B> = init(\"1\");\n$<C> init;\n";
    }
    static std::string error_on_line_1() { return "$<C> init;\n"; }
    static Definition* find(const OvDatabase& db, const std::string& name)
    {
        return db.find_object_spec(name);
    }
};

// The base class depends on the template parameter, so the compiler doesn't look into it for plain
// names. That is why the tests write this-> for members and TestFixture:: for static functions.
template <class Kind> class DefinitionEdit : public SchemaFixture
{
protected:
    using Editor = typename Kind::Editor;
    using Definition = typename Kind::Definition;

    // Looks the definition up by name on each call, so it finds nothing while the definition
    // carries another name. A test that renames it keeps its own pointer.
    Definition* source() const { return Kind::find(m_db, Kind::kSource); }
    std::string details() const { return m_error->get_details(OvErrAspect_Details); }

    static QLineEdit* name_field(QWidget* dialog)
    {
        return field<QLineEdit>(dialog, Kind::kNameField);
    }
    static QTextEdit* text_field(QWidget* dialog)
    {
        return field<QTextEdit>(dialog, Kind::kTextField);
    }
    static QString results(QWidget* dialog)
    {
        return field<QTextBrowser>(dialog, "buildText")->toPlainText();
    }
    static QPushButton* button(QWidget* dialog, const char* name)
    {
        return field<QPushButton>(dialog, name);
    }
    // Types the name and the text into the dialog's fields.
    static void type(QDialog* dialog, const std::string& name, const std::string& text)
    {
        name_field(dialog)->setText(ov_to_qstring(name));
        text_field(dialog)->setPlainText(ov_to_qstring(text));
    }
};

using DefinitionKinds = ::testing::Types<QueryKind, SpecKind>;
TYPED_TEST_SUITE(DefinitionEdit, DefinitionKinds);

TYPED_TEST(DefinitionEdit, BuildShowsPassedOrPutsTheCursorOnTheFailingLine)
{
    using Kind = TypeParam;
    struct Case {
        const char* name;
        std::string text;
        bool passes;
        int block; // of the cursor after a failure
    };
    const Case kCases[] = {
        {"good", Kind::good(), true, 0},
        {"line 3", Kind::error_on_line_3(), false, 2},
        {"line 1", Kind::error_on_line_1(), false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row has a new editor on the same definition, which still holds the text of the row
        // before; load() brings that in and the row then replaces it.
        typename Kind::Editor editor(&this->m_db, this->source());
        ASSERT_EQ(OvErrC_ok, editor.load()) << this->m_echo.str();
        this->text_field(&editor)->setPlainText(ov_to_qstring(c.text));
        // The text reaches the definition as soon as the field changes, without an OK. This is why
        // a cancel has to restore the old text and can't just close the dialog.
        EXPECT_EQ(c.text, this->source()->get_text()); // stored as typed
        // Moves the cursor away from the start, so that finding it at the start of the failing
        // line is the work of the build.
        this->text_field(&editor)->moveCursor(QTextCursor::End);
        this->button(&editor, "buildButton")->click();
        if (c.passes) {
            EXPECT_EQ(QStringLiteral("Passed"), this->results(&editor));
            continue;
        }
        EXPECT_FALSE(this->results(&editor).isEmpty());
        EXPECT_NE(QStringLiteral("Passed"), this->results(&editor));
        EXPECT_EQ(this->results(&editor).toStdString(), editor.get_test_results());
        const QTextCursor cursor = this->text_field(&editor)->textCursor();
        EXPECT_EQ(c.block, cursor.blockNumber());
        EXPECT_EQ(0, cursor.positionInBlock());
        // The build reports through the results field and must take its error off the stack again,
        // or a later check would find it there.
        EXPECT_EQ(0, this->m_error->get_error_count()) << "the text error left the stack";
    }
    EXPECT_TRUE(this->shown_errors().empty());
}

TYPED_TEST(DefinitionEdit, OkWithABadTextIsRefusedAndCancelRestoresTheOldNameAndText)
{
    using Kind = TypeParam;
    // The pointer, name, text and id are taken before the dialog renames the definition and
    // replaces its text.
    typename Kind::Definition* edited = this->source();
    const std::string oldName = edited->get_name();
    const std::string oldText = edited->get_text();
    const int id = edited->get_id();
    OvTestDialogDriver driver;
    driver.arm(
        Kind::kTitle,
        [](QDialog* dialog) { TestFixture::type(dialog, "Renamed", Kind::error_on_line_3()); },
        {kOk, kCancel});
    // The warning stands over the editor, which still holds what was typed.
    QString typedWhileRefused;
    // The second dialog opens while the first handles its OK, so both have to be armed before
    // edit() is called.
    driver.arm(kBuildErrorTitle,
               [&](QDialog* box) {
                   // The warning's parent is the editor, which is how the function gets at the
                   // text field beneath it.
                   typedWhileRefused = TestFixture::text_field(box->parentWidget())->toPlainText();
               },
               {kOk});
    typename Kind::Definition* out = nullptr;
    EXPECT_EQ(OvErrC_ok, Kind::Editor::edit(&this->m_db, id, -1, &out)) << this->m_echo.str();
    // The caller gets the definition back even after a cancel, since it existed before the dialog
    // opened.
    EXPECT_EQ(edited, out);
    // The warning was answered first, while the editor stayed open.
    ASSERT_EQ(2u, driver.seen().size());
    EXPECT_EQ(QString::fromLatin1(Kind::kRefusal), driver.seen()[0].text);
    EXPECT_EQ((std::vector<bool>{true, false}), driver.seen()[1].openAfter);
    EXPECT_EQ(ov_to_qstring(Kind::error_on_line_3()), typedWhileRefused);
    const typename Kind::Definition* restored = Kind::find(this->m_db, oldName);
    ASSERT_TRUE(restored);
    EXPECT_EQ(oldText, restored->get_text());
    EXPECT_FALSE(Kind::find(this->m_db, "Renamed"));
    EXPECT_FALSE(restored->is_locked());
}

TYPED_TEST(DefinitionEdit, CloneAddsACopyNamedAfterItsSourceAndCancelDeletesItAgain)
{
    using Kind = TypeParam;
    // For the query this is "MonthlyCopy", for the spec "LooseCopy".
    const std::string copyName = std::string(Kind::kSource) + "Copy";
    // Counts the undo labels so far, so that only those added by edit() are compared at the end.
    const size_t before = this->labels().size();
    OvTestDialogDriver driver;
    bool copyWasShown = false;
    driver.arm(Kind::kTitle,
               [&](QDialog* dialog) {
                   // Checked while the dialog is open: the copy is already in the database at that
                   // moment, not only after an OK.
                   copyWasShown =
                       Kind::find(this->m_db, copyName) &&
                       TestFixture::name_field(dialog)->text() == ov_to_qstring(copyName) &&
                       TestFixture::text_field(dialog)->toPlainText() ==
                           ov_to_qstring(this->source()->get_text());
               },
               {kCancel});
    // Set to an object first, so that null afterwards proves that the cancelled clone was cleared
    // from the result.
    typename Kind::Definition* out = this->source();
    EXPECT_EQ(OvErrC_ok, Kind::Editor::edit(&this->m_db, -1, this->source()->get_id(), &out))
        << this->m_echo.str();
    EXPECT_TRUE(copyWasShown);
    EXPECT_EQ(nullptr, out);
    EXPECT_FALSE(Kind::find(this->m_db, copyName));
    EXPECT_TRUE(this->source());
    // The copy is added by one commit and removed by another, so a cancelled clone leaves two
    // labels and not none.
    EXPECT_EQ((std::vector<std::string>{Kind::kAddLabel, Kind::kDeleteLabel}),
              this->labels_since(before));
}

TYPED_TEST(DefinitionEdit, NewAndOkCommitTheAdditionAndThenTheEdit)
{
    using Kind = TypeParam;
    const size_t before = this->labels().size();
    OvTestDialogDriver driver;
    driver.arm(Kind::kTitle,
               [](QDialog* dialog) { TestFixture::type(dialog, "Fresh", Kind::good()); }, {kOk});
    typename Kind::Definition* out = nullptr;
    // With -1 for both the id to edit and the id to clone, edit() starts a new definition.
    EXPECT_EQ(OvErrC_ok, Kind::Editor::edit(&this->m_db, -1, -1, &out)) << this->m_echo.str();
    ASSERT_TRUE(out);
    EXPECT_EQ(out, Kind::find(this->m_db, "Fresh"));
    EXPECT_EQ(Kind::good(), out->get_text());
    EXPECT_FALSE(out->is_locked());
    // The addition is committed on its own before the edit, so even a plain OK gives two labels,
    // in this order.
    EXPECT_EQ((std::vector<std::string>{Kind::kAddLabel, Kind::kEditLabel}),
              this->labels_since(before));
}

TYPED_TEST(DefinitionEdit, AStoredTextWithAnErrorOpensWithTheErrorShown)
{
    using Kind = TypeParam;
    // Set on the definition directly, so the bad text is in place before an editor opens.
    this->source()->set_text(Kind::error_on_line_3());
    OvTestDialogDriver driver;
    QString shown;
    // Block numbers start at 0, so -1 would show that the driver's function never ran.
    int block = -1;
    driver.arm(Kind::kTitle,
               [&](QDialog* dialog) {
                   shown = TestFixture::results(dialog);
                   block = TestFixture::text_field(dialog)->textCursor().blockNumber();
               },
               {kCancel});
    const int rc = Kind::Editor::edit(&this->m_db, this->source()->get_id(), -1, nullptr);
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(QStringLiteral("Passed"), shown);
    EXPECT_EQ(2, block);
    if (Kind::kCancelResolves) {
        // The cancel resolves the restored specification again, which tells the same error.
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(shown.toStdString(), ov_err_get_message());
    } else {
        EXPECT_EQ(OvErrC_ok, rc) << this->m_echo.str();
    }
}

TYPED_TEST(DefinitionEdit, AnIdThatNamesNoneOfItsKindOpensNothing)
{
    using Kind = TypeParam;
    // The other kind's definition, a plain object's id and an id no object has.
    const OvDBObject* other = std::is_same_v<Kind, QueryKind>
                                  ? static_cast<OvDBObject*>(this->m_db.find_object_spec("Loose"))
                                  : this->m_db.find_query("Monthly");
    for (const int id : {other->get_id(), this->m_db.get_id(), 9999}) {
        SCOPED_TRACE(id);
        OvTestDialogDriver driver; // any dialog would fail the test
        typename Kind::Definition* out = this->source();
        EXPECT_TRUE(ov_err_is_error(Kind::Editor::edit(&this->m_db, id, -1, &out)));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(ov_format(Kind::kNotFound, id), this->details());
        // Filled again because the call above has just cleared it; the clone path has to clear it
        // by itself.
        out = this->source();
        EXPECT_TRUE(ov_err_is_error(Kind::Editor::edit(&this->m_db, -1, id, &out)));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(ov_format(Kind::kCloneNotFound, id), this->details());
    }
}

TYPED_TEST(DefinitionEdit, CopiesAndDumpsCarryTheResults)
{
    using Kind = TypeParam;
    typename Kind::Editor editor(&this->m_db, this->source());
    ASSERT_EQ(OvErrC_ok, editor.load());
    ASSERT_EQ(OvErrC_ok, editor.build());
    typename Kind::Editor copy(editor);
    EXPECT_TRUE(copy == editor);
    EXPECT_EQ("Passed", copy.get_test_results());
    typename Kind::Editor other(&this->m_db, this->source());
    // Same database and same definition, but this editor has built nothing, so the results take
    // part in the comparison.
    EXPECT_FALSE(other == editor);
    other = editor;
    EXPECT_TRUE(other == editor);
    std::ostringstream dump;
    dump << editor;
    const std::string text = dump.str();
    // Position 0 means that the dump begins with the editor's own class name; the dialog base
    // further down must appear as well.
    EXPECT_EQ(0u, text.find(std::string(std::is_same_v<Kind, QueryKind> ? "OvQueryEditQt"
                                                                        : "OvSpecEditQt")));
    EXPECT_NE(std::string::npos, text.find("testResults"));
    EXPECT_NE(std::string::npos, text.find("Passed"));
    EXPECT_NE(std::string::npos, text.find("OvDialogQt"));
}

} // namespace
