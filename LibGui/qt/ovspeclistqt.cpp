/*
 * Lists the specifications and queries of a database in one window, with commands to create,
 * clone, edit, delete, import, export, check and apply them. The commands work on ids kept in
 * m_selected, not on list rows: a command changes the database and the remembered state, and
 * fill_list then rebuilds the list, the results pane and the details from them. compile_all finds
 * the first definition that fails, and apply_changes puts the definitions into effect only when
 * none does. Commands that may change a definition set m_needApply, which makes confirm_close ask
 * before the window is hidden.
 */
#include "ovspeclistqt.h"

#include "ovdatabase.h"
#include "ovdbscript.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovidlist.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovqueryeditqt.h"
#include "ovquestionqt.h"
#include "ovresourcesqt.h"
#include "ovslotstepqt.h"
#include "ovspeceditqt.h"
#include "textutils.h"
#include "ui_ovspeclistqt.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalBlocker>

#include <functional>
#include <ostream>
#include <tuple>

namespace Orvalin {

namespace {

const char* const kClassName = "OvSpecListQt";
// The prefixes tell the two kinds apart for the user and keep them apart when the list sorts by
// text, specifications first. The code itself goes by the id, not by the prefix.
const char* const kSpecPrefix = "OS: ";
const char* const kQueryPrefix = "Q: ";
const char* const kDeleteTitle = "Delete Spec";
const char* const kApplyTitle = "Apply Specs";
const char* const kSpecFileFilter = "*.ovo";
// The specifications every database must keep.
const char* const kRequiredSpecs[] = {"Default", "TopLevel"};

// What an id names among the entries; a deleted entry's id names nothing.
OvObjectSpec* live_spec(const OvDatabase& db, int id)
{
    return ov_live_object(db.get_object_spec(id));
}

OvQuery* live_query(const OvDatabase& db, int id)
{
    return ov_live_object(db.get_query(id));
}

void inform(QWidget* parent, const char* title, const std::string& text)
{
    QMessageBox::information(parent, QString::fromLatin1(title), ov_to_qstring(text),
                             QMessageBox::Ok);
}

} // namespace

struct OvSpecListQt::Impl {
    OvDatabase* m_database = nullptr;
    // Ids instead of pointers or rows, so the selection survives the clearing of the list, and an
    // entry deleted meanwhile simply isn't found.
    OvIdList m_selected;
    // A request for the next fill_list to bring the selection into view; it is used up by that one
    // call.
    bool m_scrollSelected = false;
    // The text of the results pane, kept here because fill_list writes it to the form each time.
    std::string m_latestCompile;
    // Set before a command starts, even if the user then cancels it, and cleared by a successful
    // apply or by reset.
    bool m_needApply = false;
    std::string m_lastExport;
    Ui::OvSpecListQt m_ui;

    // Copied and compared: everything but the database and the form.
    auto state()
    {
        // The tuple holds references, so assigning to it writes the members themselves; the const
        // form below serves the comparison and the source of the assignment.
        return std::tie(m_selected, m_scrollSelected, m_latestCompile, m_needApply, m_lastExport);
    }
    auto state() const
    {
        return std::tie(m_selected, m_scrollSelected, m_latestCompile, m_needApply, m_lastExport);
    }
};

OvSpecListQt::OvSpecListQt(OvDatabase* database, QWidget* parent)
    : OvMainWindowQt(parent), m_impl(std::make_unique<Impl>())
{
    m_impl->m_database = database;
    setup_ui();
    reset(false);
}

// Builds a window with a form of its own, then takes over the remembered state by assignment; the
// list shows it once fill_list has run.
OvSpecListQt::OvSpecListQt(const OvSpecListQt& other)
    : OvSpecListQt(other.m_impl->m_database, other.parentWidget())
{
    *this = other;
}

OvSpecListQt::~OvSpecListQt() = default;

OvSpecListQt& OvSpecListQt::operator=(const OvSpecListQt& other)
{
    if (this != &other) {
        OvMainWindowQt::operator=(other);
        m_impl->state() = other.m_impl->state();
    }
    return *this;
}

bool OvSpecListQt::operator==(const OvSpecListQt& other) const
{
    return OvMainWindowQt::operator==(other) && m_impl->state() == other.m_impl->state();
}

// Changes the remembered state only; the widgets keep what they show until the next fill_list.
void OvSpecListQt::reset(bool all)
{
    if (all)
        OvMainWindowQt::reset(all);
    Impl& d = *m_impl;
    d.m_selected.clear();
    d.m_scrollSelected = false;
    d.m_latestCompile.clear();
    d.m_needApply = false;
    d.m_lastExport.clear();
}

void OvSpecListQt::setup_ui()
{
    // Must come before setupUi, so that the icon paths used by the form can be resolved.
    ov_init_gui_resources();
    m_impl->m_ui.setupUi(this);
}

std::ostream& OvSpecListQt::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kClassName, out, indent);
    d.m_selected.dump(dump.section("impl->m_selected"), indent + 1);
    dump.entry("impl->m_scrollSelected", ov_bool_to_text(d.m_scrollSelected));
    dump.entry("impl->m_latestCompile", d.m_latestCompile);
    dump.entry("impl->m_needApply", ov_bool_to_text(d.m_needApply));
    dump.entry("impl->m_lastExport", d.m_lastExport);
    return OvMainWindowQt::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvSpecListQt& window)
{
    return window.dump(out, 0);
}

// Rebuilds the list from the database and selects again whatever m_selected names. Commands call
// it last, after setting m_selected, m_scrollSelected and m_latestCompile to what the window
// should show.
int OvSpecListQt::fill_list()
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    QListWidget* list = d.m_ui.specList;
    QListWidgetItem* remembered = nullptr;
    {
        // Clearing the list and selecting items both emit itemSelectionChanged, and its slot would
        // overwrite m_selected with the half-built selection while it is still being read here.
        const QSignalBlocker blocker(list);
        list->setSortingEnabled(true);
        // Read before clear, which loses the position, and put back once the items are in.
        const int scrolled = list->verticalScrollBar()->value();
        list->clear();
        const auto add = [&](const std::string& text, int id) {
            // Giving the list as parent inserts the item at once, which setSelected needs to have
            // an effect.
            auto* item = new QListWidgetItem(ov_to_qstring(text), list);
            // Sorting moves the rows, so a row number says nothing about the database index; the
            // id travels with the item.
            item->setData(Qt::UserRole, id);
            if (d.m_selected.contains(id)) {
                item->setSelected(true);
                remembered = item;
            }
        };
        for (int i = 0; i < db.get_object_spec_count(); ++i) {
            const OvObjectSpec* spec = db.get_object_spec_at(i);
            add(kSpecPrefix + spec->get_name(), spec->get_id());
        }
        for (int i = 0; i < db.get_query_count(); ++i) {
            const OvQuery* query = db.get_query_at(i);
            add(kQueryPrefix + query->get_name(), query->get_id());
        }
        // NoUpdate moves only the current item. The default would select this item alone and drop
        // the others of a multiple selection.
        if (remembered)
            list->setCurrentItem(remembered, QItemSelectionModel::NoUpdate);
        list->verticalScrollBar()->setValue(scrolled);
        if (d.m_scrollSelected) {
            if (remembered)
                list->scrollToItem(remembered);
            // Cleared even when no selected entry was found, so an old request can't move the list
            // at some later refill.
            d.m_scrollSelected = false;
        }
    }
    d.m_ui.resultsText->setPlainText(ov_to_qstring(d.m_latestCompile));
    // Called directly, because the signal that normally updates the details was blocked above.
    if (ov_err_is_error(show_details()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Shows the first selected entry only, however many are selected. When its id names nothing that
// is live, the text stays empty and the pane is cleared.
int OvSpecListQt::show_details()
{
    const Impl& d = *m_impl;
    const int id = d.m_selected.first_id();
    std::string text;
    if (const OvObjectSpec* spec = live_spec(*d.m_database, id))
        text = spec->get_text();
    else if (const OvQuery* query = live_query(*d.m_database, id))
        text = query->get_text();
    d.m_ui.specDetails->setPlainText(ov_to_qstring(text));
    return OvErrC_ok;
}

// Checks the specifications and then the queries, and stops at the first that fails: if the third
// of five specifications fails, the last two and all queries go unchecked. A build failure is
// reported through m_latestCompile and the selection as well as the return value. A serious error
// is different: it is passed on at once and leaves *buildFailed false, which is how callers tell
// the two apart.
int OvSpecListQt::compile_all(bool* buildFailed)
{
    if (buildFailed)
        *buildFailed = false;
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    int rc = OvErrC_ok;
    int failedId = OvDBObject::kNoId;
    try {
        for (int i = 0; i < db.get_object_spec_count() && failedId == OvDBObject::kNoId; ++i) {
            OvObjectSpec* spec = db.get_object_spec_at(i);
            spec->set_file_location(std::string(), -1);
            int line = -1;
            rc = db.resolve_spec(spec, &line);
            if (ov_err_is_serious(rc))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(rc))
                failedId = spec->get_id();
        }
        // failedId carries over from the first loop, so this one doesn't start after a failed
        // specification.
        for (int i = 0; i < db.get_query_count() && failedId == OvDBObject::kNoId; ++i) {
            OvQuery* query = db.get_query_at(i);
            int line = -1;
            rc = query->parse(false, &line);
            if (ov_err_is_serious(rc))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(rc))
                failedId = query->get_id();
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    if (failedId == OvDBObject::kNoId)
        return OvErrC_ok;
    // The message has to be taken before pop_error removes the error it comes from.
    d.m_latestCompile = ov_err_get_message();
    OvError::instance()->pop_error();
    // Replaces the user's selection with the failing entry, so the next fill_list selects it and
    // scrolls to it.
    d.m_selected.clear();
    d.m_selected.add(failedId);
    d.m_scrollSelected = true;
    if (buildFailed)
        *buildFailed = true;
    // The code still says error although the recorded error has been popped, so a caller that
    // treats a build failure as shown has to look at buildFailed.
    return rc;
}

int OvSpecListQt::apply_changes(bool* buildFailed)
{
    Impl& d = *m_impl;
    // Stays set on every way out but the successful one, so a failed apply is asked about again on
    // closing.
    d.m_needApply = true;
    // Written before the check, because compile_all replaces it with the error message when
    // something fails.
    d.m_latestCompile = "Applied";
    bool failed = false;
    int rc = OvErrC_ok;
    try {
        rc = compile_all(&failed);
        // An error without the flag isn't a build failure, and it ends the command before anything
        // is applied.
        if (ov_err_is_error(rc) && !failed)
            return ov_err_pass(OV_HERE, nullptr);
        if (failed) {
            inform(this, kApplyTitle, "There were build error - See \"Results\"");
        } else {
            d.m_database->mark_updated();
            if (ov_err_is_error(d.m_database->apply_specs()))
                return ov_err_pass(OV_HERE, nullptr);
            d.m_needApply = false;
        }
        // Runs after a build failure too: this is what shows the message and the failing entry.
        if (ov_err_is_error(fill_list()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Written only when this point is reached; an earlier return leaves the caller's value alone,
    // so callers set it to false beforehand.
    if (buildFailed)
        *buildFailed = failed;
    return rc;
}

// Asks about unapplied changes and hides the window unless the user cancels or the apply fails.
// Cancel answers OvErrC_ok with the window still open, so success doesn't mean that it is hidden.
// No hides it but leaves m_needApply set, and the question comes back at the next close.
int OvSpecListQt::confirm_close(bool* buildFailed)
{
    if (buildFailed)
        *buildFailed = false;
    if (m_impl->m_needApply) {
        const QMessageBox::StandardButton answer =
            ov_ask(this, QString::fromLatin1(kApplyTitle),
                   QStringLiteral("Do you want to apply the spec changes?"),
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Cancel)
            return OvErrC_ok;
        if (answer == QMessageBox::Yes) {
            const int rc = apply_changes(buildFailed);
            // The error of a build failure was already popped by compile_all, so there is nothing
            // left to add a location to and the code is returned as it is.
            if (ov_err_is_error(rc))
                return buildFailed && *buildFailed ? rc : ov_err_pass(OV_HERE, nullptr);
            emit specs_applied();
        }
    }
    // The window is hidden, not destroyed, so its state is still there when show_specs brings it
    // back.
    hide();
    return OvErrC_ok;
}

// A negative id checks everything and lets a failure choose the selection; any other id is
// selected itself, and recorded script errors of that specification are added to the results.
int OvSpecListQt::show_specs(int specId)
{
    Impl& d = *m_impl;
    try {
        if (ov_err_is_error(show()))
            return ov_err_pass(OV_HERE, nullptr);
        activateWindow();
        if (specId < 0) {
            // An ordinary build failure is no reason to stop: fill_list below displays it.
            if (ov_err_is_serious(compile_all()))
                return ov_err_pass(OV_HERE, nullptr);
        } else {
            d.m_selected.clear();
            d.m_selected.add(specId);
            d.m_scrollSelected = true;
            if (const OvObjectSpec* spec = live_spec(*d.m_database, specId)) {
                for (int i = 0; i < spec->get_script_count(); ++i) {
                    const OvDBScript* script = spec->get_script(i);
                    if (script->get_error_text().empty())
                        continue;
                    d.m_latestCompile +=
                        "\n" + spec->get_name() + ": Script " + script->get_name() + " line " +
                        std::to_string(script->get_error_line()) + ": " + script->get_error_text();
                }
            }
        }
        if (ov_err_is_error(fill_list()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvSpecListQt::closeEvent(QCloseEvent* event)
{
    OvMainWindowQt::closeEvent(event);
    // Comes after the base class's handling so that it has the last word: Qt must not close the
    // window itself, since confirm_close decides whether it is hidden.
    event->ignore();
    // A build failure shows in the results pane only.
    bool buildFailed = false;
    ov_slot_step(OV_HERE, [&] {
        const int rc = confirm_close(&buildFailed);
        // Turning a build failure into success keeps ov_slot_step from sending it to the error
        // handlers.
        return buildFailed ? OvErrC_ok : rc;
    });
}

void OvSpecListQt::on_actionClose_triggered()
{
    ov_slot_step(OV_HERE, [this] {
        const int rc = confirm_close();
        // Without the flag the severity decides: anything below serious, a build failure included,
        // counts as dealt with.
        return ov_err_is_serious(rc) ? rc : OvErrC_ok;
    });
}

void OvSpecListQt::on_actionImport_triggered()
{
    const QString name =
        QFileDialog::getOpenFileName(this, QStringLiteral("Import Spec"), QDir::currentPath(),
                                     QString::fromLatin1(kSpecFileFilter));
    // A cancelled file dialog gives an empty name; the import is skipped but the list is still
    // refilled.
    if (!name.isEmpty()) {
        const std::string fileName = ov_from_qstring(name);
        OvDatabase* db = m_impl->m_database;
        if (!ov_slot_step(OV_HERE, [&] { return db->import_spec_file(fileName); }))
            return;
        // Imported definitions aren't in effect yet, so closing must ask about them.
        m_impl->m_needApply = true;
    }
    ov_slot_step(OV_HERE, [this] { return fill_list(); });
}

void OvSpecListQt::on_actionExport_triggered()
{
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Spec"), QDir::currentPath(),
                                     QString::fromLatin1(kSpecFileFilter));
    if (name.isEmpty())
        return;
    const std::string fileName = ov_from_qstring(name);
    OvDatabase* db = m_impl->m_database;
    ov_slot_step(OV_HERE, [&] { return db->export_specs(fileName); });
}

void OvSpecListQt::on_actionCreateSpec_triggered()
{
    create_or_clone(true, OvDBObject::kNoId);
}

void OvSpecListQt::on_actionCreateQuery_triggered()
{
    create_or_clone(false, OvDBObject::kNoId);
}

void OvSpecListQt::on_actionClone_triggered()
{
    Impl& d = *m_impl;
    d.m_needApply = true;
    const int id = d.m_selected.first_id();
    // The kind is found by looking the id up, first as a specification and then as a query, and it
    // selects the editor to open.
    if (live_spec(*d.m_database, id)) {
        create_or_clone(true, id);
    } else if (live_query(*d.m_database, id)) {
        create_or_clone(false, id);
    } else {
        inform(this, "Clone Spec/Query", "Please select a spec or query to clone");
        ov_slot_step(OV_HERE, [this] { return fill_list(); });
    }
}

// Serves both create and clone: a cloneId of kNoId starts from an empty definition, another id
// from a copy of that entry. The new entry becomes the selection.
void OvSpecListQt::create_or_clone(bool spec, int cloneId)
{
    Impl& d = *m_impl;
    d.m_needApply = true;
    OvDatabase* db = d.m_database;
    OvDBObject* made = nullptr;
    const bool goOn = ov_slot_step(OV_HERE, [&] {
        if (spec) {
            OvObjectSpec* out = nullptr;
            const int edited = OvSpecEditQt::edit(db, OvDBObject::kNoId, cloneId, &out, this);
            made = out;
            return edited;
        }
        OvQuery* out = nullptr;
        const int edited = OvQueryEditQt::edit(db, OvDBObject::kNoId, cloneId, &out, this);
        made = out;
        return edited;
    });
    // After a failure that no handler resolved, the window is left as it was.
    if (!goOn)
        return;
    // Null when the editor was cancelled and the new entry dropped; the former selection then
    // stays.
    if (made) {
        d.m_selected.clear();
        d.m_selected.add(made->get_id());
        // The refill scrolls to a clone, while for a created entry it only restores the former
        // position.
        d.m_scrollSelected = cloneId != OvDBObject::kNoId;
    }
    ov_slot_step(OV_HERE, [this] { return fill_list(); });
}

void OvSpecListQt::on_actionEdit_triggered()
{
    Impl& d = *m_impl;
    d.m_needApply = true;
    OvDatabase* db = d.m_database;
    const int id = d.m_selected.first_id();
    // Edits the first selected entry. When nothing live is selected, the step succeeds without
    // opening an editor and the list is merely refilled.
    const bool goOn = ov_slot_step(OV_HERE, [&] {
        if (live_spec(*db, id))
            return OvSpecEditQt::edit(db, id, OvDBObject::kNoId, nullptr, this);
        if (live_query(*db, id))
            return OvQueryEditQt::edit(db, id, OvDBObject::kNoId, nullptr, this);
        return static_cast<int>(OvErrC_ok);
    });
    if (!goOn)
        return;
    ov_slot_step(OV_HERE, [this] { return fill_list(); });
}

void OvSpecListQt::on_actionDelete_triggered()
{
    Impl& d = *m_impl;
    d.m_needApply = true;
    if (d.m_selected.count() == 0) {
        inform(nullptr, kDeleteTitle, "Please select a spec to delete.");
    } else {
        // delete_selected clears this when it has refused or failed, which may happen although the
        // step itself counts as a success.
        bool refill = true;
        const bool goOn = ov_slot_step(OV_HERE, [&] { return delete_selected(refill); });
        if (!goOn || !refill)
            return;
    }
    ov_slot_step(OV_HERE, [this] { return fill_list(); });
}

// Works in two passes with one question between them. The first checks every selected entry and
// collects the names, so a refusal comes before anything is deleted; the second deletes and then
// commits once.
int OvSpecListQt::delete_selected(bool& refill)
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    // A copy, so that the ids deleted are the ones checked and named in the question, even if
    // m_selected changes while a dialog is open.
    const OvIdList selected = d.m_selected;
    // A refusal is told and ends the command where it stands, nothing deleted nor refilled.
    const auto refuse = [&](const std::string& text) {
        inform(this, kDeleteTitle, text);
        refill = false;
        return static_cast<int>(OvErrC_ok);
    };
    std::string question = "Are you sure you want to delete ";
    for (int i = 0; i < selected.count(); ++i) {
        const int id = selected.get_id(i);
        std::string name;
        if (const OvObjectSpec* spec = live_spec(db, id)) {
            name = spec->get_name();
            // Every database names "Default" as a default child specification and binds its
            // database object to "TopLevel": asked after those, these two would be told only
            // that they are in use or referenced.
            for (const char* required : kRequiredSpecs)
                if (name == required)
                    return refuse(
                        ov_format("Cannot delete... All databases must have a \"%s\" object spec.",
                                  required));
            std::string references;
            if (db.is_object_spec_used(id))
                return refuse(
                    ov_format("Object spec \"%s\" is in use and cannot be deleted", name.c_str()));
            if (db.get_spec_references(name, references))
                return refuse(
                    ov_format("Object spec \"%s\" is referenced in \"%s\" and cannot be deleted.",
                              name.c_str(), references.c_str()));
        } else if (const OvQuery* query = live_query(db, id)) {
            name = query->get_name();
        } else {
            refill = false;
            return ov_err_error(OvErrC_NullPointer, OV_HERE,
                                "Could not locate spec ID %d in the database.", id);
        }
        // Two entries "A" and "B" give the question: Are you sure you want to delete "A", "B"?
        question += (i > 0 ? ", \"" : "\"") + name + "\"";
    }
    question += "?";
    // Any answer but Yes, closing the box included, deletes nothing; refill is still true then, so
    // the list is rebuilt.
    if (ov_ask(this, QString::fromLatin1(kDeleteTitle), ov_to_qstring(question),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton) != QMessageBox::Yes)
        return OvErrC_ok;
    // Each failure is told on its own; one the handlers do not resolve ends the command.
    const auto step = [&](const std::function<int()>& operation) {
        if (!ov_slot_step(OV_HERE, operation))
            refill = false;
        return refill;
    };
    for (int i = 0; i < selected.count(); ++i) {
        const int id = selected.get_id(i);
        // Each id is looked up again just before its deletion; one that no longer names a live
        // entry is skipped.
        if (live_spec(db, id)) {
            if (!step([&] { return db.delete_spec(id); }))
                return OvErrC_ok;
        } else if (live_query(db, id)) {
            if (!step([&] { return db.delete_query(id); }))
                return OvErrC_ok;
        }
    }
    // One commit covers the whole selection, and its name is the same when queries were deleted.
    step([&] { return db.commit("Delete Object Spec"); });
    return OvErrC_ok;
}

void OvSpecListQt::on_actionBuildAll_triggered()
{
    Impl& d = *m_impl;
    // Assumes success in advance; compile_all overwrites the text if something fails.
    d.m_latestCompile = OvDefinitionEditQt::kPassedText;
    const bool goOn = ov_slot_step(OV_HERE, [this] {
        const int rc = compile_all();
        // A build failure counts as success here, so the refill below still runs and shows it in
        // the results pane.
        return ov_err_is_serious(rc) ? rc : OvErrC_ok;
    });
    if (!goOn || !ov_slot_step(OV_HERE, [this] { return fill_list(); }))
        return;
    d.m_ui.specList->setFocus();
}

void OvSpecListQt::on_actionApplyChanges_triggered()
{
    bool buildFailed = false;
    const bool goOn = ov_slot_step(OV_HERE, [&] {
        const int rc = apply_changes(&buildFailed);
        return buildFailed ? OvErrC_ok : rc;
    });
    // The signal tells listeners that the new definitions are in effect, so it is held back after
    // a build failure.
    if (!goOn || buildFailed)
        return;
    emit specs_applied();
}

// Takes the ids over from the widget, the opposite direction to fill_list, which blocks this
// signal while it restores the selection.
void OvSpecListQt::on_specList_itemSelectionChanged()
{
    Impl& d = *m_impl;
    d.m_selected.clear();
    for (const QListWidgetItem* item : d.m_ui.specList->selectedItems())
        d.m_selected.add(item->data(Qt::UserRole).toInt());
    ov_slot_step(OV_HERE, [this] { return show_details(); });
}

void OvSpecListQt::on_specList_itemActivated(QListWidgetItem* /*item*/)
{
    // The activated item isn't needed, as the edit command takes the first id in m_selected.
    on_actionEdit_triggered();
}

void OvSpecListQt::on_specList_customContextMenuRequested(const QPoint& pos)
{
    const Ui::OvSpecListQt& ui = m_impl->m_ui;
    // The menu borrows the form's own actions, so a choice runs the same triggered slots. It lives
    // on the stack, which works because exec returns only after the menu has closed.
    QMenu menu(this);
    menu.addAction(ui.actionCreateSpec);
    menu.addAction(ui.actionCreateQuery);
    menu.addAction(ui.actionClone);
    menu.addAction(ui.actionEdit);
    menu.addAction(ui.actionDelete);
    menu.exec(ui.specList->mapToGlobal(pos));
}

} // namespace Orvalin
