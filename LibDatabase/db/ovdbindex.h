#pragma once

#include "ovdbtransaction.h"
#include "ovobject.h"
#include "ovptrarray.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// The undo steps of an open database and their append-only file. Every new step, status change
// and complete save appends one record; reading keeps the last record of each step and the last
// save mark. A step's id is its position.
class OvDBIndex : public OvObject
{
public:
    OvDBIndex();
    OvDBIndex(const OvDBIndex& other);
    OvDBIndex& operator=(const OvDBIndex& other);
    ~OvDBIndex() override;

    bool operator==(const OvDBIndex& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;

    void reset(bool resetBase);

    int set_file_name(const std::string& fileName);
    const std::string& get_file_name() const;

    int read();
    // Appends a new done step and discards every undone one; label receives "id:operation".
    int add_transaction(const std::string& operation, std::string& label);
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

    int append_transaction_record(OvDBTransaction* transaction);
    int append_index_record();

    static int create(OvObject** out, const OvObject* from);

private:
    int append_record(const std::string& tag, const OvObject& record);
    int take_record(OvObject* object, const std::string& tag, int lineCount);
    int set_status_of(OvDBTransaction* transaction, int status);

    std::string m_fileName;
    OvPtrArray<OvDBTransaction> m_transaction{true};
    int m_lastSave = -1;
};

std::ostream& operator<<(std::ostream& out, const OvDBIndex& index);

} // namespace Orvalin
