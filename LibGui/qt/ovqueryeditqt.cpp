/*
 * Joins the general definition editor to queries: the dialog's name, text and check go straight to
 * one query object, and its widget signals are handed on to the shared editing code. An edit
 * starts in the static edit function, which describes queries to run_edit through a table of
 * messages and callbacks. One of those callbacks creates the dialog itself. The query must outlive
 * the dialog, which keeps only a plain pointer to it.
 */
#include "ovqueryeditqt.h"

#include "ovdatabase.h"
#include "ovquery.h"
#include "ui_ovqueryeditqt.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryEditQt";

} // namespace

// The query is borrowed and is not deleted with the dialog.
struct OvQueryEditQt::Impl {
    OvQuery* m_query = nullptr;
    Ui::OvQueryEditQt m_ui;
};

OvQueryEditQt::OvQueryEditQt(OvDatabase* database, OvQuery* query, QWidget* parent)
    : OvDefinitionEditQt(database, parent), m_impl(std::make_unique<Impl>())
{
    m_impl->m_query = query;
    setup_ui();
}

OvQueryEditQt::OvQueryEditQt(const OvQueryEditQt& other)
    : OvDefinitionEditQt(other), m_impl(std::make_unique<Impl>())
{
    // The copy edits the same query as the original but builds its own widgets.
    m_impl->m_query = other.m_impl->m_query;
    setup_ui();
}

OvQueryEditQt::~OvQueryEditQt() = default;

OvQueryEditQt& OvQueryEditQt::operator=(const OvQueryEditQt& other)
{
    OvDefinitionEditQt::operator=(other);
    return *this;
}

bool OvQueryEditQt::operator==(const OvQueryEditQt& other) const
{
    return OvDefinitionEditQt::operator==(other);
}

void OvQueryEditQt::setup_ui()
{
    Ui::OvQueryEditQt& ui = m_impl->m_ui;
    ui.setupUi(this);
    // The widget pointers are set by setupUi, so they can be passed on only after it.
    set_fields(ui.queryNameField, ui.queryDetails, ui.buildText);
}

std::ostream& OvQueryEditQt::dump(std::ostream& out, int indent) const
{
    return dump_as(kClassName, out, indent);
}

std::ostream& operator<<(std::ostream& out, const OvQueryEditQt& editor)
{
    return editor.dump(out, 0);
}

std::string OvQueryEditQt::get_definition_name() const
{
    return m_impl->m_query->get_name();
}

std::string OvQueryEditQt::get_definition_text() const
{
    return m_impl->m_query->get_text();
}

void OvQueryEditQt::set_definition_name(const std::string& name)
{
    m_impl->m_query->set_name(name);
}

void OvQueryEditQt::set_definition_text(const std::string& text)
{
    m_impl->m_query->set_text(text);
}

int OvQueryEditQt::check_text(int* line)
{
    return m_impl->m_query->parse(false, line);
}

// This slot and those below are connected by name in setupUi: on_, the widget's object name, then
// the signal. Renaming a widget or slot on one side alone still compiles but leaves the signal
// unconnected.
void OvQueryEditQt::on_queryNameField_textChanged(const QString& text)
{
    name_changed(text);
}

void OvQueryEditQt::on_queryDetails_textChanged()
{
    text_changed();
}

void OvQueryEditQt::on_okButton_pressed()
{
    ok_pressed("There is an error in this query (see build results).");
}

void OvQueryEditQt::on_cancelButton_pressed()
{
    done(Rejected);
}

void OvQueryEditQt::on_buildButton_pressed()
{
    build_pressed();
}

void OvQueryEditQt::on_helpButton_pressed()
{
    help_pressed("query.html");
}

int OvQueryEditQt::edit(OvDatabase* database, int id, int cloneId, OvQuery** out, QWidget* parent)
{
    // Built once, at the first call, and shared by later ones; the callbacks therefore capture
    // nothing and get the database, ids and objects as arguments.
    static const Kind kind{
        "Could not locate query id %d",
        "Could not clone query id %d",
        "Edit objectquery",
        [](OvDatabase& db, int queryId) -> OvDBObject* {
            return ov_live_object(db.get_query(queryId));
        },
        [](OvDatabase& db, const OvDBObject* source) -> OvDBObject* {
            OvQuery* query = db.create_query();
            // Without a source the new query is returned as created.
            if (const auto* original = static_cast<const OvQuery*>(source)) {
                *query = *original;
                // Cloning "Orders" gives "OrdersCopy". The name is set after the assignment so
                // that nothing copied can replace it.
                query->set_name(original->get_name() + "Copy");
            }
            return query;
        },
        [](OvDatabase& db, OvDBObject* query) {
            return db.add_query(static_cast<OvQuery*>(query));
        },
        [](OvDatabase& db, int queryId, bool /*isNew*/) { return db.cancel_edit(queryId); },
        [](OvDatabase& db, int queryId) { return db.delete_query(queryId); },
        [](OvDatabase* db, OvDBObject* query,
           QWidget* owner) -> std::unique_ptr<OvDefinitionEditQt> {
            // The unchecked casts in these callbacks hold only while each object passed in is an
            // OvQuery.
            return std::make_unique<OvQueryEditQt>(db, static_cast<OvQuery*>(query), owner);
        },
    };
    OvDBObject* edited = nullptr;
    const int rc = run_edit(kind, database, id, cloneId, &edited, parent);
    // A caller that passes out has it written whatever rc is, and gets null when run_edit sets no
    // object.
    if (out)
        *out = static_cast<OvQuery*>(edited);
    return rc;
}

} // namespace Orvalin
