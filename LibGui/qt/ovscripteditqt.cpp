/*
 * Shows one script in a modal form and carries the result back to the object that holds it.
 * edit_script is the whole path: it copies the script into a local, lets load fill the form from
 * that copy, runs the dialog, and stores the copy only after OK. The accepted slot writes the
 * form's fields into the copy, so the object's own script stays untouched while the form is open.
 * The on_buttonBox slots are connected by name inside setupUi, so renaming a slot or the button
 * box cuts the connection without a compile error.
 */
#include "ovscripteditqt.h"

#include "ovdatabase.h"
#include "ovdbscript.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovhelp.h"
#include "ovobjectspec.h"
#include "textutils.h"
#include "ui_ovscripteditqt.h"

#include <QPushButton>
#include <QScriptEngine>
#include <QScriptSyntaxCheckResult>

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvScriptEditQt";
const char* const kNoScriptText = "Could not locate the numbered script.";

} // namespace

struct OvScriptEditQt::Impl {
    OvDatabase* m_database = nullptr;
    OvDBObject* m_object = nullptr;
    // During edit_script this points to a local of that call, which is declared before the dialog
    // and so outlives it.
    OvDBScript* m_script = nullptr;
    bool m_editable = false;
    QPushButton* m_buildButton = nullptr; // in the button box once load added it
    Ui::OvScriptEditQt m_ui;
};

OvScriptEditQt::OvScriptEditQt(OvDatabase* database, OvDBObject* object, OvDBScript* script,
                               bool editable, QWidget* parent)
    : OvDialogQt(parent), m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.m_database = database;
    d.m_object = object;
    d.m_script = script;
    d.m_editable = editable;
    setup_ui();
    reset(false);
}

// The delegated constructor builds a new form, and the assignment then brings over the base part;
// the fields stay unfilled until load runs on the copy.
OvScriptEditQt::OvScriptEditQt(const OvScriptEditQt& other)
    : OvScriptEditQt(other.m_impl->m_database, other.m_impl->m_object, other.m_impl->m_script,
                     other.m_impl->m_editable, other.parentWidget())
{
    *this = other;
}

OvScriptEditQt::~OvScriptEditQt() = default;

// Assigns the base part only: the target keeps its own database, object, script and form.
OvScriptEditQt& OvScriptEditQt::operator=(const OvScriptEditQt& other)
{
    if (this != &other)
        OvDialogQt::operator=(other);
    return *this;
}

// The script and the contents of the form take no part in the comparison.
bool OvScriptEditQt::operator==(const OvScriptEditQt& other) const
{
    return OvDialogQt::operator==(other);
}

void OvScriptEditQt::reset(bool all)
{
    if (all)
        OvDialogQt::reset(all);
}

void OvScriptEditQt::setup_ui()
{
    m_impl->m_ui.setupUi(this);
}

std::ostream& OvScriptEditQt::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    return OvDialogQt::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvScriptEditQt& editor)
{
    return editor.dump(out, 0);
}

int OvScriptEditQt::load()
{
    Impl& d = *m_impl;
    Ui::OvScriptEditQt& ui = d.m_ui;
    const OvDBScript& script = *d.m_script;
    ui.nameField->setText(ov_to_qstring(script.get_name()));
    ui.shortcutField->setText(ov_to_qstring(script.get_shortcut()));
    ui.scriptField->setPlainText(ov_to_qstring(script.get_script()));
    // The standard buttons bring their roles along: OK ends in the accepted slot, while Cancel and
    // Close both carry the reject role and share the rejected slot.
    if (d.m_editable) {
        ui.buttonBox->addButton(QDialogButtonBox::Ok);
        ui.buttonBox->addButton(QDialogButtonBox::Cancel);
    } else {
        ui.buttonBox->addButton(QDialogButtonBox::Close);
        ui.nameField->setEnabled(false);
        ui.shortcutField->setEnabled(false);
        ui.scriptField->setEnabled(false);
    }
    // The action role makes a click on Build emit clicked alone, so the dialog stays open. The
    // pointer is kept because on_buttonBox_clicked recognises the button by it.
    d.m_buildButton =
        ui.buttonBox->addButton(QStringLiteral("Build"), QDialogButtonBox::ActionRole);
    const std::string& error = script.get_error_text();
    if (error.empty()) {
        ui.errorText->hide();
    } else {
        ui.errorText->setPlainText(
            ov_to_qstring(ov_format("Line %d, %s", script.get_error_line(), error.c_str())));
        ui.errorText->show();
    }
    return OvErrC_ok;
}

// The fields must be in the script before done, since edit_script reads the script as soon as exec
// returns.
void OvScriptEditQt::on_buttonBox_accepted()
{
    Impl& d = *m_impl;
    const Ui::OvScriptEditQt& ui = d.m_ui;
    d.m_script->set_name(ov_from_qstring(ui.nameField->text()));
    d.m_script->set_shortcut(ov_from_qstring(ui.shortcutField->text()));
    d.m_script->set_script(ov_from_qstring(ui.scriptField->toPlainText()));
    // The recorded error belongs to the text as it was before this edit.
    d.m_script->clear_error();
    done(Accepted);
}

void OvScriptEditQt::on_buttonBox_rejected()
{
    done(Rejected);
}

void OvScriptEditQt::on_buttonBox_helpRequested()
{
    OvHelp::instance()->show_help("script.html");
}

// The box emits this signal for each of its buttons, besides accepted or rejected, so OK, Cancel
// and Close pass through here too and are filtered out.
void OvScriptEditQt::on_buttonBox_clicked(QAbstractButton* button)
{
    Impl& d = *m_impl;
    // Until load has run m_buildButton is null, and a null button would compare equal to it; the
    // first test rules that out.
    if (!button || button != d.m_buildButton)
        return;
    Ui::OvScriptEditQt& ui = d.m_ui;
    // The check reads the text in the field, not the stored script, so unsaved typing is what gets
    // tested.
    const QScriptSyntaxCheckResult result =
        QScriptEngine::checkSyntax(ui.scriptField->toPlainText());
    if (result.state() == QScriptSyntaxCheckResult::Error) {
        ui.errorText->setPlainText(result.errorMessage());
        ui.errorText->show();
    } else {
        ui.errorText->hide();
    }
}

int OvScriptEditQt::edit_script(OvDatabase* database, OvDBObject* object, int index, bool editable,
                                QWidget* parent)
{
    if (!database || !object)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "The script editor has no object.");
    try {
        OvDBScript script;
        // The read-only case takes the script from the object's specification, the editable case
        // from the object itself, so the same index can name different scripts in the two cases.
        if (!editable) {
            OvObjectSpec* spec = database->get_object_spec(object->get_spec_id());
            if (!spec)
                return ov_err_error(OvErrC_NullPointer, OV_HERE,
                                    "Could not locate the object spec.");
            const OvDBScript* shown = spec->get_script(index);
            if (!shown)
                return ov_err_error(OvErrC_NullPointer, OV_HERE, "%s", kNoScriptText);
            script = *shown;
        } else if (index >= 0) {
            const OvDBScript* edited = object->get_script(index);
            if (!edited)
                return ov_err_error(OvErrC_NullPointer, OV_HERE, "%s", kNoScriptText);
            script = *edited;
        }

        OvScriptEditQt dialog(database, object, &script, editable, parent);
        if (ov_err_is_error(dialog.load()))
            return ov_err_pass(OV_HERE, nullptr);
        // Cancel, Close and a stored edit all answer OvErrC_ok; the caller can't tell them apart
        // by the return value.
        if (dialog.exec() != Accepted || !editable)
            return OvErrC_ok;

        if (index < 0) {
            // The local script ends with this call, so the object is given a heap copy.
            if (ov_err_is_error(object->add_script(new OvDBScript(script))))
                return ov_err_pass(OV_HERE, nullptr);
        } else {
            // The script is looked up again instead of reusing the pointer from before exec,
            // because the modal loop has run in between and may have changed the object.
            OvDBScript* stored = object->get_script(index);
            if (!stored)
                return ov_err_error(OvErrC_NullPointer, OV_HERE, "%s", kNoScriptText);
            *stored = script;
        }
        // Neither adding a script nor its setters stamp: without the stamp the change would
        // reach neither the journal nor the question on closing.
        object->mark_updated();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
