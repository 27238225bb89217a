/*
 * Runs the editing of a named text definition, from finding or creating it to committing or
 * undoing the changes. run_edit is the driver: it gets the definition through the Kind's
 * functions, loads and checks it in a dialog, opens the database edit, and lets the dialog's
 * result decide between commit and cancel. Inside the dialog, field changes go straight into the
 * definition, while build() leaves its outcome in m_testResults, which show_results() then copies
 * to the screen. The derived editor must call set_fields before load() or build(), since both use
 * those widgets.
 */
#include "ovdefinitioneditqt.h"

#include "ovdatabase.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovhelp.h"
#include "ovresourcesqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>

#include <optional>
#include <ostream>

namespace Orvalin {

namespace {

const char* const kBuildErrorTitle = "Build Error";

} // namespace

struct OvDefinitionEditQt::Impl {
    OvDatabase* m_database = nullptr;
    std::string m_testResults;
    // The derived form's widgets, owned by the dialog.
    QLineEdit* m_nameField = nullptr;
    QTextEdit* m_textField = nullptr;
    QTextBrowser* m_resultsField = nullptr;
};

OvDefinitionEditQt::OvDefinitionEditQt(OvDatabase* database, QWidget* parent)
    : OvDialogQt(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->m_database = database;
    ov_init_gui_resources(); // the window icon of the derived form
    reset(false);
}

OvDefinitionEditQt::OvDefinitionEditQt(const OvDefinitionEditQt& other)
    : OvDialogQt(other), m_impl(std::make_unique<Impl>())
{
    // Only the database is taken from the other's Impl. The field pointers stay null until the
    // derived editor passes its own widgets to set_fields, so two dialogs never share widgets.
    m_impl->m_database = other.m_impl->m_database;
    reset(false);
    *this = other;
}

OvDefinitionEditQt::~OvDefinitionEditQt() = default;

// The database and the field pointers stay as they are; besides the base, only the results are
// copied, and the screen shows them after the next show_results().
OvDefinitionEditQt& OvDefinitionEditQt::operator=(const OvDefinitionEditQt& other)
{
    if (this != &other) {
        OvDialogQt::operator=(other);
        m_impl->m_testResults = other.m_impl->m_testResults;
    }
    return *this;
}

bool OvDefinitionEditQt::operator==(const OvDefinitionEditQt& other) const
{
    return OvDialogQt::operator==(other) && m_impl->m_testResults == other.m_impl->m_testResults;
}

void OvDefinitionEditQt::reset(bool all)
{
    if (all)
        OvDialogQt::reset(all);
    m_impl->m_testResults.clear();
}

void OvDefinitionEditQt::set_fields(QLineEdit* nameField, QTextEdit* textField,
                                    QTextBrowser* resultsField)
{
    m_impl->m_nameField = nameField;
    m_impl->m_textField = textField;
    m_impl->m_resultsField = resultsField;
}

OvDatabase* OvDefinitionEditQt::database() const
{
    return m_impl->m_database;
}

const std::string& OvDefinitionEditQt::get_test_results() const
{
    return m_impl->m_testResults;
}

int OvDefinitionEditQt::load()
{
    const Impl& d = *m_impl;
    d.m_nameField->setText(ov_to_qstring(get_definition_name()));
    // Set before the text goes in, so that later pastes lose their formatting as well; the
    // definition holds plain text only.
    d.m_textField->setAcceptRichText(false);
    d.m_textField->setPlainText(ov_to_qstring(get_definition_text()));
    if (ov_err_is_error(show_results()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDefinitionEditQt::build()
{
    int rc = OvErrC_ok;
    int line = -1;
    try {
        rc = check_text(&line);
        // A serious failure leaves before m_testResults is touched, so the earlier results survive
        // and the error stays on the stack for the caller.
        if (ov_err_is_serious(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    Impl& d = *m_impl;
    if (!ov_err_is_error(rc)) {
        d.m_testResults = kPassedText;
        return OvErrC_ok;
    }
    // The message is read before the pop, which removes the error it belongs to. From here on the
    // text error lives only in the results and in the returned code.
    d.m_testResults = ov_err_get_message();
    OvError::instance()->pop_error();
    QTextCursor cursor = d.m_textField->textCursor();
    cursor.movePosition(QTextCursor::Start);
    if (line >= 2)
        cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, line - 1);
    // textCursor() returned a copy, so the widget moves only when the cursor is set back.
    d.m_textField->setTextCursor(cursor);
    d.m_textField->setFocus(Qt::OtherFocusReason);
    return rc;
}

int OvDefinitionEditQt::show_results()
{
    // A message may hold markup characters ("$<Year>"): it is shown as it is.
    m_impl->m_resultsField->setPlainText(ov_to_qstring(m_impl->m_testResults));
    return OvErrC_ok;
}

// Turns a lesser error into OvErrC_ok, because build() has already popped it from the error stack
// and a slot would have nothing left to report.
int OvDefinitionEditQt::serious_only(int rc)
{
    return ov_err_is_serious(rc) ? rc : OvErrC_ok;
}

void OvDefinitionEditQt::name_changed(const QString& text)
{
    set_definition_name(ov_from_qstring(text));
}

// The change signal of a QTextEdit carries no text, so the whole content is read again on each
// change.
void OvDefinitionEditQt::text_changed()
{
    set_definition_text(ov_from_qstring(m_impl->m_textField->toPlainText()));
}

void OvDefinitionEditQt::ok_pressed(const char* refusal)
{
    // Unset when the build threw, which a handler may have resolved: the text did not pass.
    std::optional<int> built;
    // The assignment inside the lambda keeps build()'s full code, while the step itself sees only
    // serious failures. Both are needed: a text error lets the step succeed but must still keep
    // the dialog open.
    if (!ov_slot_step(OV_HERE, [&] { return serious_only(*(built = build())); }))
        return;
    if (built && !ov_err_is_error(*built)) {
        done(Accepted);
        return;
    }
    if (!ov_slot_step(OV_HERE, [this] { return show_results(); }))
        return;
    QMessageBox::warning(this, QString::fromLatin1(kBuildErrorTitle), QString::fromLatin1(refusal),
                         QMessageBox::Ok);
}

void OvDefinitionEditQt::build_pressed()
{
    if (ov_slot_step(OV_HERE, [this] { return serious_only(build()); }))
        ov_slot_step(OV_HERE, [this] { return show_results(); });
}

void OvDefinitionEditQt::help_pressed(const char* page)
{
    OvHelp::instance()->show_help(page);
}

void OvDefinitionEditQt::closeEvent(QCloseEvent* event)
{
    // The base handles the event first; the rejected result then makes run_edit's exec() take the
    // cancel path, so closing the window does not commit.
    OvDialogQt::closeEvent(event);
    done(Rejected);
}

std::ostream& OvDefinitionEditQt::dump_as(const char* className, std::ostream& out,
                                          int indent) const
{
    OvDump dump(className, out, indent);
    dump.entry("impl->m_testResults", m_impl->m_testResults);
    return OvDialogQt::dump(dump.section("Base Class"), indent + 1);
}

int OvDefinitionEditQt::run_edit(const Kind& kind, OvDatabase* database, int id, int cloneId,
                                 OvDBObject** out, QWidget* parent)
{
    if (out)
        *out = nullptr;
    if (!database)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "The editor has no database.");
    OvDatabase& db = *database;
    try {
        // Any negative id asks for a new definition: id -1 with cloneId 7 copies definition 7, and
        // -1 with -1 starts without a source. With id 12 the cloneId is ignored.
        const bool isNew = id < 0;
        OvDBObject* definition = nullptr;
        if (isNew) {
            const OvDBObject* source = nullptr;
            if (cloneId >= 0 && !(source = kind.find(db, cloneId)))
                return ov_err_error(OvErrC_NullPointer, OV_HERE, kind.cloneNotFound, cloneId);
            definition = kind.make(db, source);
            if (ov_err_is_error(kind.add(db, definition)))
                return ov_err_pass(OV_HERE, nullptr);
        } else if (!(definition = kind.find(db, id))) {
            return ov_err_error(OvErrC_NullPointer, OV_HERE, kind.notFound, id);
        }
        // Read after the add, as the edit, commit, cancel and drop calls below all go by this id.
        const int definitionId = definition->get_id();
        if (out)
            *out = definition;

        // The stored text's first error shows at once. Nothing is locked yet: a new definition
        // that cannot be opened is deleted again, so no half-made entry stays.
        std::unique_ptr<OvDefinitionEditQt> dialog = kind.dialog(database, definition, parent);
        int rc = dialog->load();
        if (!ov_err_is_error(rc)) {
            rc = dialog->build();
            // show_results() replaces the code of a mere text error, so a definition whose stored
            // text fails the check can still be opened and corrected.
            if (!ov_err_is_serious(rc))
                rc = dialog->show_results();
        }
        if (!ov_err_is_error(rc))
            rc = db.begin_edit(definitionId, -1);
        if (ov_err_is_error(rc)) {
            // The code to return is settled before the drop, whose own answer is not looked at.
            rc = ov_err_pass(OV_HERE, nullptr);
            if (isNew) {
                kind.drop(db, definitionId);
                if (out)
                    *out = nullptr;
            }
            return rc;
        }

        if (dialog->exec() == Accepted) {
            if (ov_err_is_error(db.commit_edit(definitionId, kind.commitLabel)))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        // Any result but Accepted lands here. The edit is ended first, and only then is a new
        // definition deleted: it was added with its own commit, so cancelling the edit alone would
        // leave it in the database.
        if (ov_err_is_error(kind.cancel(db, definitionId, isNew)))
            return ov_err_pass(OV_HERE, nullptr);
        if (isNew) {
            kind.drop(db, definitionId); // what it answers changes nothing here
            if (out)
                *out = nullptr;
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
