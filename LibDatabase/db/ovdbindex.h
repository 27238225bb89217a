#pragma once

#include "ovdbtransaction.h"
#include "ovdurablewrite.h"
#include "ovptrarray.h"
#include "ovstored.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// The undo steps of an open database and their append-only file. Every new step, status change
// and complete save appends its records; reading keeps the last record of each step and the last
// save mark. A step's id is its position.
class OvDBIndex : public OvStored<OvDBIndex, OvObject>
{
public:
    static constexpr const char* kName = "OvDBIndex";

    // Called with the file and the text of every append before it is written; a test installs
    // one to stop the process before or inside the append.
    using AppendHook = void (*)(const std::string& fileName, const std::string& text);
    static void set_append_hook(AppendHook hook);

    OvDBIndex();

    // What is still to be written is no part of the steps.
    bool operator==(const OvDBIndex& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    void reset(bool resetBase);

    // sideOf names the database file the index belongs to, whose permissions it never exceeds.
    int set_file_name(const std::string& fileName, const std::string& sideOf = std::string());
    const std::string& get_file_name() const;

    // Reads the file, dropping with a warning the records an interrupted append cut short: the
    // change each would have recorded did not happen.
    int read();
    // The label the next new step gets, for the journal batch that is written before the step.
    std::string next_label(const std::string& operation) const;
    // Appends a new done step and discards every undone one, all in one append; label receives
    // "id:operation". The step's batch is in the journal by now, so records that cannot be
    // written stay queued for the next append.
    int add_transaction(const std::string& operation, std::string& label);
    // Records a new step whose batch could not be written whole: discarded, so that whatever
    // part of it reached the journal is never replayed; the undone steps stay as they are.
    int add_failed_transaction(const std::string& operation);
    // The step a journal batch names when the index does not hold it yet: a commit whose
    // records an interrupted append kept from the file. It is taken as add_transaction takes a
    // step; its records go with the next append.
    int adopt_transaction(const std::string& label);
    // An undo or redo happens once its record is on disk: when the append fails, the status
    // stays as it was.
    int undo();
    int redo();
    // Records a complete save: the steps before the mark are in the saved file.
    int mark_saved();

    bool can_undo() const;
    bool can_redo() const;
    // A step the index does not know counts as done.
    int get_status(int id) const;
    int get_last_save() const;
    int get_transaction_count() const;
    const OvDBTransaction* get_transaction(int id) const;
    // The step an undo would undo; null when none is done.
    const OvDBTransaction* get_newest_done() const;

    // The file as this index read or appended to it last.
    const OvKnownFile& get_known_file() const { return m_file; }

    int append_transaction_record(OvDBTransaction* transaction);
    // The save mark; one that cannot be written stays queued for the next append.
    int append_index_record();

private:
    int record_text(const std::string& tag, const OvObject& record, std::string& text) const;
    // Appends the queued records and then these ones with one sync; on success the queue is
    // empty.
    int append_records(const std::string& records);
    // Appends the records, or queues them for the next append when that fails.
    int append_or_queue(const std::string& records);
    // Adds a new step with the status, a done one discarding the undone ones; records receives
    // their records.
    int take_new_step(const std::string& operation, int status, std::string& records);
    // Discards the undone steps before the id, as a newer step does; records receives theirs.
    int discard_undone_before(int id, std::string& records);
    int take_record(OvObject* object, const std::string& tag, int lineCount);
    int set_status_of(OvDBTransaction* transaction, int status);

    std::string m_fileName;
    std::string m_sideOf;
    OvKnownFile m_file; // the file read or appended to last
    OvPtrArray<OvDBTransaction> m_transaction{true};
    int m_lastSave = -1;
    // Records of what already holds elsewhere (a batch in the journal, a saved file) that are not
    // in the file yet; they go first in the next append.
    std::string m_queued;
};

} // namespace Orvalin
