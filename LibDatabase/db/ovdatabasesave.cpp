#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"

#include <exception>
#include <memory>
#include <sstream>

namespace Orvalin {

namespace {

OvDatabase::SaveStepHook g_saveStepHook = nullptr;

void step_done(const char* step)
{
    if (g_saveStepHook)
        g_saveStepHook(step);
}

// How the durable writer says it could not make the temporary at all.
const char* const kCreateFailure = "Could not create";

} // namespace

void OvDatabase::set_save_step_hook(SaveStepHook hook)
{
    g_saveStepHook = hook;
}

int OvDatabase::save()
{
    if (ov_err_is_error(save_file(true)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// The new file is written in full beside the complete file, read back and compared, and only
// then renamed over it in one step; the previous file is kept under ".old" by a link first. So
// the complete file is at every instant either the previous file or the new verified one, and
// the journal, flushed before anything else, holds every committed change until the save mark.
int OvDatabase::save_file(bool mayTakeBaseCopy)
{
    Impl& d = *m_impl;
    try {
        if (d.m_readOnly)
            return ov_db_read_only(OV_HERE);
        if (!d.m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        if (get_complete_file().empty())
            return OvErrC_ok;
        // Through a symbolic link the link's target is replaced, so the link stays a link.
        const std::string& complete = d.m_fileNames.get_target_file();
        if (ov_err_is_error(set_aside_ignored_journal()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(update_derived_data()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(update_all_variables()))
            return ov_err_pass(OV_HERE, nullptr);
        // An undo after the save rebuilds from the journal: it must hold what is saved.
        if (changed_since(d.m_lastPartialWrite) && ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("flushed");

        std::ostringstream stream;
        if (ov_err_is_error(write_objects(stream, 0, true, std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        const std::string newFile = d.m_fileNames.new_file();
        if (!stream)
            return ov_err_error(OvErrC_FileWrite, OV_HERE, "Failed write of %s", newFile.c_str());

        // The check runs inside the durable write, between the sync of the new file and its
        // rename; what it raises is carried out of the writer and passed on afterwards.
        bool checked = false;
        int checkRc = OvErrC_ok;
        std::exception_ptr thrown;
        const auto check = [&](const std::string& written, std::string*) {
            checked = true;
            step_done("new written");
            try {
                checkRc = keep_previous_file(written, mayTakeBaseCopy);
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
            return !ov_err_is_error(checkRc);
        };
        std::string failure;
        if (!ov_file_write_durable(complete, stream.str(), &failure, check, newFile)) {
            if (thrown)
                std::rethrow_exception(thrown);
            if (checked && ov_err_is_error(checkRc))
                return ov_err_pass(OV_HERE, nullptr);
            // The rename failed after the previous file was kept: the file is still in place.
            if (checked)
                ov_file_delete(d.m_fileNames.old_file(), false);
            if (!checked && failure.rfind(kCreateFailure, 0) == 0)
                return ov_err_message(OvErrC_FileCreate, OV_HERE,
                                      "Could not create the file %s (%s)", newFile.c_str(),
                                      failure.c_str());
            return ov_err_error(OvErrC_FileWrite, OV_HERE, "Failed write of %s (%s)",
                                newFile.c_str(), failure.c_str());
        }
        step_done("replaced");
        if (ov_err_is_error(rotate_backups()))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("backups rotated");
        if (ov_err_is_error(d.m_dbIndex.mark_saved()))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("marked saved");
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
    d.m_lastFullWrite = d.m_lastPartialWrite;
    return OvErrC_ok;
}

int OvDatabase::keep_previous_file(const std::string& newFile, bool mayTakeBaseCopy)
{
    Impl& d = *m_impl;
    if (ov_err_is_error(verify_written(newFile, d.m_appType)))
        return ov_err_pass(OV_HERE, nullptr);
    step_done("verified");
    const std::string& complete = d.m_fileNames.get_target_file();
    const bool previous = ov_file_exists(complete);
    // The base copy is the file as it was when the journal began, taken before the file is
    // first replaced: a rebuild from it and the journal's done steps is then always right.
    if (previous && mayTakeBaseCopy && d.m_fileNames.get_base_file().empty()) {
        if (ov_err_is_error(ov_file_link(complete, d.m_fileNames.base_name())))
            return ov_err_pass(OV_HERE, nullptr);
        d.m_fileNames.name_base_file();
    }
    step_done("base copied");
    if (previous && ov_err_is_error(ov_file_link(complete, d.m_fileNames.old_file())))
        return ov_err_pass(OV_HERE, nullptr);
    step_done("old kept");
    return OvErrC_ok;
}

int OvDatabase::rotate_backups()
{
    Impl& d = *m_impl;
    const OvDBFileNames& names = d.m_fileNames;
    if (d.m_backupCount < 1 || d.m_backupSaved) {
        if (ov_err_is_error(ov_file_delete(names.old_file(), false)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    for (int n = d.m_backupCount - 1; n >= 0; --n) {
        const std::string source = n == 0 ? names.old_file() : names.backup_file(n - 1);
        if (ov_file_exists(source) &&
            ov_err_is_error(ov_file_rename(source, names.backup_file(n), true)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    d.m_backupSaved = true;
    // A count lowered since the backups were made leaves backups beyond it. They go once the
    // rotation is done, which a failure here must not make a later save repeat.
    for (const std::string& extra : names.backups_from(d.m_backupCount))
        if (ov_err_is_error(ov_file_delete(extra, false)))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::verify_written(const std::string& fileName, const std::string& appType)
{
    const Impl& d = *m_impl;
    try {
        if (!d.m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        if (get_complete_file().empty())
            return OvErrC_ok;
        // Read-only, so the check writes nothing, and lenient about definition messages that
        // the file carries as it should.
        const std::unique_ptr<OvDatabase> written(create_database(appType));
        if (ov_err_is_error(written->open(fileName, true, false, std::string(), true, false, false,
                                          std::string(), true, true)))
            return ov_err_pass(OV_HERE, nullptr);
        for (int i = 1; i < get_item_count(); ++i) {
            const OvDBObject* object = item_at(i);
            const OvDBObject* read = written->get_object(object->get_id());
            if (!read) {
                if (object->get_state() != kStateDeleted)
                    return ov_err_error(OvErrC_CorruptDatabase, OV_HERE,
                                        "Object ID %d missing from written database.",
                                        object->get_id());
                continue;
            }
            if (!object->same_text(*read)) {
                std::string original;
                std::string loaded;
                object->to_string(original);
                read->to_string(loaded);
                const std::string both = "--Original\n" + original + "--Loaded\n" + loaded;
                return ov_err_error(OvErrC_CorruptDatabase, OV_HERE,
                                    "Objects ID %d do not match.\n%s", object->get_id(),
                                    both.c_str());
            }
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
