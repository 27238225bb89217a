/*
 * Adapts the general definition editor to object specifications. The base class drives the form
 * and the editing sequence; this class hands it the three widgets, reads and writes the
 * specification's name and text for it, and checks the text by resolving the specification in the
 * database. The slots only forward to the base, and must keep their names because setupUi connects
 * them by the names of the form's widgets. The static edit describes the database operations in a
 * table of functions and lets run_edit carry them out.
 */
#include "ovspeceditqt.h"

#include "ovdatabase.h"
#include "ovobjectspec.h"
#include "ui_ovspeceditqt.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvSpecEditQt";

} // namespace

struct OvSpecEditQt::Impl {
    OvObjectSpec* m_spec = nullptr;
    Ui::OvSpecEditQt m_ui;
};

OvSpecEditQt::OvSpecEditQt(OvDatabase* database, OvObjectSpec* spec, QWidget* parent)
    : OvDefinitionEditQt(database, parent), m_impl(std::make_unique<Impl>())
{
    // Set before the form is built, since the get_definition and set_definition methods use the
    // pointer without a check.
    m_impl->m_spec = spec;
    setup_ui();
}

// Copies the base directly instead of delegating to the other constructor, which would start with
// a fresh base. setup_ui then gives the base this copy's own widgets.
OvSpecEditQt::OvSpecEditQt(const OvSpecEditQt& other)
    : OvDefinitionEditQt(other), m_impl(std::make_unique<Impl>())
{
    m_impl->m_spec = other.m_impl->m_spec;
    setup_ui();
}

OvSpecEditQt::~OvSpecEditQt() = default;

// The target goes on editing its own specification; only the base part is assigned.
OvSpecEditQt& OvSpecEditQt::operator=(const OvSpecEditQt& other)
{
    OvDefinitionEditQt::operator=(other);
    return *this;
}

bool OvSpecEditQt::operator==(const OvSpecEditQt& other) const
{
    return OvDefinitionEditQt::operator==(other);
}

void OvSpecEditQt::setup_ui()
{
    Ui::OvSpecEditQt& ui = m_impl->m_ui;
    ui.setupUi(this);
    // Needs setupUi first, because the three widgets don't exist before it.
    set_fields(ui.specNameField, ui.specDetails, ui.buildText);
}

std::ostream& OvSpecEditQt::dump(std::ostream& out, int indent) const
{
    return dump_as(kClassName, out, indent);
}

std::ostream& operator<<(std::ostream& out, const OvSpecEditQt& editor)
{
    return editor.dump(out, 0);
}

std::string OvSpecEditQt::get_definition_name() const
{
    return m_impl->m_spec->get_name();
}

std::string OvSpecEditQt::get_definition_text() const
{
    return m_impl->m_spec->get_text();
}

void OvSpecEditQt::set_definition_name(const std::string& name)
{
    m_impl->m_spec->set_name(name);
}

void OvSpecEditQt::set_definition_text(const std::string& text)
{
    m_impl->m_spec->set_text(text);
}

// Works on the specification itself, so text still being typed must go through set_definition_text
// before a check can see it.
int OvSpecEditQt::check_text(int* line)
{
    return database()->resolve_spec(m_impl->m_spec, line);
}

void OvSpecEditQt::on_specNameField_textChanged(const QString& text)
{
    name_changed(text);
}

void OvSpecEditQt::on_specDetails_textChanged()
{
    text_changed();
}

// The pressed signal comes when the mouse button goes down, not on its release, so the action
// starts at once.
void OvSpecEditQt::on_okButton_pressed()
{
    ok_pressed("There is an error in this spec (see build results).");
}

void OvSpecEditQt::on_cancelButton_pressed()
{
    done(Rejected);
}

void OvSpecEditQt::on_helpButton_pressed()
{
    help_pressed("spec.html");
}

void OvSpecEditQt::on_buildButton_pressed()
{
    build_pressed();
}

int OvSpecEditQt::edit(OvDatabase* database, int id, int cloneId, OvObjectSpec** out,
                       QWidget* parent)
{
    // The functions capture nothing and receive the database and ids as arguments, so one table,
    // built on the first call, serves every later call.
    static const Kind kind{
        "Could not locate spec id %d",
        "Could not clone spec id %d",
        "Edit objectspec",
        [](OvDatabase& db, int specId) -> OvDBObject* {
            // A deleted specification counts as not found.
            return ov_live_object(db.get_object_spec(specId));
        },
        [](OvDatabase& /*db*/, const OvDBObject* source) -> OvDBObject* {
            const auto* original = static_cast<const OvObjectSpec*>(source);
            // No source means a new, empty specification instead of a clone.
            if (!original)
                return new OvObjectSpec;
            auto* spec = new OvObjectSpec(*original);
            // A clone of "Invoice" starts out as "InvoiceCopy", so it can be told from its
            // original.
            spec->set_name(original->get_name() + "Copy");
            return spec;
        },
        [](OvDatabase& db, OvDBObject* spec) {
            return db.add_object_spec(static_cast<OvObjectSpec*>(spec));
        },
        // The plain cancel restores through the text form, which loses the child definitions'
        // bindings: an existing specification is resolved and applied again.
        [](OvDatabase& db, int specId, bool isNew) {
            return isNew ? db.cancel_edit(specId) : db.cancel_spec_edit(specId);
        },
        [](OvDatabase& db, int specId) { return db.delete_spec(specId); },
        [](OvDatabase* db, OvDBObject* spec,
           QWidget* owner) -> std::unique_ptr<OvDefinitionEditQt> {
            return std::make_unique<OvSpecEditQt>(db, static_cast<OvObjectSpec*>(spec), owner);
        },
    };
    // Starts as null, so the caller gets null when run_edit hands back no object.
    OvDBObject* edited = nullptr;
    const int rc = run_edit(kind, database, id, cloneId, &edited, parent);
    // A caller with no use for the specification passes null, as the edit command of the
    // specification list does.
    if (out)
        *out = static_cast<OvObjectSpec*>(edited);
    return rc;
}

} // namespace Orvalin
