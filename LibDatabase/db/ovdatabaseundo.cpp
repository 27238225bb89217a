#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "overrdetails.h"

#include <map>

namespace Orvalin {

int OvDatabase::undo()
{
    if (ov_err_is_error(change_step(true)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::redo()
{
    if (ov_err_is_error(change_step(false)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// A read-only database is refused before the index records anything, and a rebuild that
// fails takes the status back, so the index never describes a state the database is not in.
int OvDatabase::change_step(bool undo)
{
    Impl& d = *m_impl;
    try {
        if (d.m_readOnly)
            return ov_db_read_only(OV_HERE);
        if (!(undo ? can_undo() : can_redo()))
            return OvErrC_ok;
        if (!ov_file_exists(start_file()))
            return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s",
                                  start_file().c_str());
        // Changes not yet committed join the step now newest, and go or stay with it.
        if (changed_since(d.m_lastPartialWrite) && ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(undo ? d.m_dbIndex.undo() : d.m_dbIndex.redo()))
            return ov_err_pass(OV_HERE, nullptr);
        int rc = OvErrC_ok;
        try {
            rc = reload();
        } catch (OvErrDetails&) {
            undo ? d.m_dbIndex.redo() : d.m_dbIndex.undo();
            throw;
        }
        if (ov_err_is_error(rc)) {
            const int failure = ov_err_pass(OV_HERE, nullptr);
            undo ? d.m_dbIndex.redo() : d.m_dbIndex.undo();
            return failure;
        }
        mark_updated();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Rebuilds the database from its start file and the journal's done steps. The objects held
// before are kept aside until the rebuild has read everything, and come back if it fails.
int OvDatabase::reload()
{
    Impl& d = *m_impl;
    try {
        if (ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        std::map<int, OvUpdateStamp> stamps;
        for (int i = 0; i < d.m_object.length(); ++i)
            stamps[d.m_object[i]->get_id()] = d.m_object[i]->get_last_update();
        std::string databaseText;
        if (ov_err_is_error(to_string(databaseText)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(clear_containers()))
            return ov_err_pass(OV_HERE, nullptr);
        OvPtrArrayIndex<OvDBObject> previous(true);
        previous.swap(d.m_object);
        const bool wasResolved = d.m_isResolved;
        const auto restore = [&]() {
            clear_containers();
            d.m_object.clear();
            d.m_object.swap(previous);
            read_from_string(databaseText);
            link_parents();
            d.m_isLoaded = true;
            d.m_isResolved = wasResolved;
        };
        d.m_isLoaded = false;
        d.m_isResolved = false;
        int rc = OvErrC_ok;
        try {
            rc = read_file(start_file(), false, false);
            if (!ov_err_is_error(rc)) {
                d.m_isLoaded = true;
                rc = load_partial(false);
            }
        } catch (OvErrDetails&) {
            restore();
            throw;
        }
        if (ov_err_is_error(rc)) {
            const int failure = ov_err_pass(OV_HERE, nullptr);
            restore();
            return failure;
        }
        // The rebuild itself changes nothing: what existed before keeps its stamp, so only
        // what the replay really changed goes into the next journal batch.
        for (int i = 0; i < d.m_object.length(); ++i) {
            OvDBObject* object = d.m_object[i];
            const auto it = stamps.find(object->get_id());
            if (it != stamps.end())
                object->set_last_update(it->second);
        }
        if (ov_err_is_error(post_load(true)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
