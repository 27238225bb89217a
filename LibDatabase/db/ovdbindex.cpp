#include "ovdbindex.h"
#include "ovdump.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "fileutils.h"
#include "ovserialisationentry.h"
#include "ovsrlvalue.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvDBIndex";
const char* const kTransactionRecordTag = "T:";
const char* const kIndexRecordTag = "I:";

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvDBIndex::create);

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool is_status(int status)
{
    return status == OvDBTransaction::Done || status == OvDBTransaction::Undone ||
           status == OvDBTransaction::Discarded;
}

} // namespace

OvDBIndex::OvDBIndex()
{
    reset(false);
}

OvDBIndex::OvDBIndex(const OvDBIndex& other) : OvDBIndex()
{
    *this = other;
}

OvDBIndex& OvDBIndex::operator=(const OvDBIndex& other)
{
    if (this == &other)
        return *this;
    OvObject::operator=(other);
    m_fileName = other.m_fileName;
    m_transaction = other.m_transaction;
    m_lastSave = other.m_lastSave;
    register_class();
    return *this;
}

OvDBIndex::~OvDBIndex() = default;

bool OvDBIndex::operator==(const OvDBIndex& other) const
{
    if (!OvObject::operator==(other) || m_fileName != other.m_fileName ||
        m_lastSave != other.m_lastSave ||
        m_transaction.length() != other.m_transaction.length())
        return false;
    for (int i = 0; i < m_transaction.length(); ++i) {
        const OvDBTransaction* a = m_transaction[i];
        const OvDBTransaction* b = other.m_transaction[i];
        if ((a == nullptr) != (b == nullptr) || (a && !(*a == *b)))
            return false;
    }
    return true;
}

void OvDBIndex::reset(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    m_fileName.clear();
    m_transaction.clear();
    m_lastSave = -1;
    register_class();
}

void OvDBIndex::register_class()
{
    register_as(kClassName, &OvDBIndex::create);
}

int OvDBIndex::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDBIndex>(out, from, kClassName);
}

int OvDBIndex::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    OvSrlValue<int> lastSave(m_lastSave);
    int rc = serialise_value(in, out, prefix, "lastSave", lastSave);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvObject::serialise(in, out, "OvObject");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvDBIndex::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_fileName", m_fileName);
    dump.entry("m_lastSave", std::to_string(m_lastSave));
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i])
            m_transaction[i]->dump(dump.section("m_transaction", i), indent + 1);
    OvObject::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDBIndex& index)
{
    return index.dump(out, 0);
}

int OvDBIndex::set_file_name(const std::string& fileName)
{
    m_fileName = fileName;
    return OvErrC_ok;
}

const std::string& OvDBIndex::get_file_name() const { return m_fileName; }

int OvDBIndex::append_record(const std::string& tag, const OvObject& record)
{
    if (m_fileName.empty())
        return OvErrC_ok;
    std::ostringstream text;
    int rc = ov_srl_write_object(tag, record, text);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // The record is on disk before the operation that caused it reports success.
    std::string failure;
    if (!ov_file_append_durable(m_fileName, text.str(), &failure))
        return ov_err_error(OvErrC_FileCreate, OV_HERE, "Could not create the file %s (%s)",
                            m_fileName.c_str(), failure.c_str());
    return OvErrC_ok;
}

int OvDBIndex::append_transaction_record(OvDBTransaction* transaction)
{
    int rc = append_record(kTransactionRecordTag, *transaction);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::append_index_record()
{
    int rc = append_record(kIndexRecordTag, *this);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::set_status_of(OvDBTransaction* transaction, int status)
{
    transaction->set_status(status);
    int rc = append_transaction_record(transaction);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::add_transaction(const std::string& operation, std::string& label)
{
    auto* transaction = new OvDBTransaction(m_transaction.length(), operation);
    m_transaction.add(transaction);
    label = transaction->get_label();
    int rc = append_transaction_record(transaction);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // A new step cuts off every step that could still have been redone.
    for (int i = 0; i < m_transaction.length(); ++i) {
        OvDBTransaction* step = m_transaction[i];
        if (step && step->get_status() == OvDBTransaction::Undone) {
            rc = set_status_of(step, OvDBTransaction::Discarded);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    }
    return OvErrC_ok;
}

int OvDBIndex::undo()
{
    auto* step = const_cast<OvDBTransaction*>(get_newest_done());
    if (step && ov_err_is_error(set_status_of(step, OvDBTransaction::Undone)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::redo()
{
    for (int i = 0; i < m_transaction.length(); ++i) {
        OvDBTransaction* step = m_transaction[i];
        if (step && step->get_status() == OvDBTransaction::Undone) {
            int rc = set_status_of(step, OvDBTransaction::Done);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
    }
    return OvErrC_ok;
}

// The mark is the first undone step, since undone steps are always the last ones: the saved
// file holds every step before it, and a step redone after the save is replayed from the journal.
int OvDBIndex::mark_saved()
{
    m_lastSave = m_transaction.length();
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Undone) {
            m_lastSave = i;
            break;
        }
    int rc = append_index_record();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

bool OvDBIndex::can_undo() const
{
    return get_newest_done() != nullptr;
}

bool OvDBIndex::can_redo() const
{
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Undone)
            return true;
    return false;
}

int OvDBIndex::get_status(int id) const
{
    if (id < 0 || id >= m_transaction.length() || !m_transaction[id])
        return OvDBTransaction::Done;
    return m_transaction[id]->get_status();
}

int OvDBIndex::get_last_save() const { return m_lastSave; }

const OvDBTransaction* OvDBIndex::get_newest_done() const
{
    for (int i = m_transaction.length() - 1; i >= 0; --i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Done)
            return m_transaction[i];
    return nullptr;
}
int OvDBIndex::get_transaction_count() const { return m_transaction.length(); }

const OvDBTransaction* OvDBIndex::get_transaction(int id) const
{
    return id >= 0 && id < m_transaction.length() ? m_transaction[id] : nullptr;
}

int OvDBIndex::read()
{
    if (m_fileName.empty() || !ov_file_exists(m_fileName))
        return OvErrC_ok;
    m_transaction.clear();
    m_lastSave = -1;
    std::ifstream file(m_fileName, std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf()))
        return ov_err_error(OvErrC_FileRead, OV_HERE, "Could not read the file %s",
                            m_fileName.c_str());
    const std::string text = content.str();
    // Every record takes several lines, so no honest id reaches the file's line count.
    const int lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::istringstream in(text);
    try {
        int rc = read_entries(in);
        if (ov_err_is_error(rc)) {
            clear_read_entries();
            return ov_err_pass(OV_HERE, nullptr);
        }
        // Walked by position and dropped together: taking from the front would be quadratic.
        for (int i = 0; i < read_entry_count(); ++i) {
            const OvSerialisationEntry* entry = read_entry(i);
            if (entry->get_type() != OvSrlEntry_Object)
                continue;
            OvObject* object = nullptr;
            rc = OvObject::create_from_string(entry->get_value(), &object);
            if (!ov_err_is_error(rc))
                rc = take_record(object, entry->get_tag(), lineCount);
            else
                delete object;
            if (ov_err_is_error(rc)) {
                clear_read_entries();
                return ov_err_pass(OV_HERE, nullptr);
            }
        }
        clear_read_entries();
    } catch (OvErrDetails& e) {
        clear_read_entries();
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Applies one record read from the file and takes ownership of object.
int OvDBIndex::take_record(OvObject* object, const std::string& tag, int lineCount)
{
    std::unique_ptr<OvObject> owned(object);
    if (starts_with(tag, kTransactionRecordTag)) {
        auto* record = dynamic_cast<OvDBTransaction*>(object);
        if (!record)
            return ov_err_error(OvErrC_DynamicCast, OV_HERE,
                                "Could not cast to a OvDBTransaction.");
        const int id = record->get_id();
        if (id < 0)
            return OvErrC_ok;
        if (id >= lineCount || !is_status(record->get_status())) {
            ov_err_warning(OvErrC_FileLineInvalid, OV_HERE,
                           "Skipped a corrupt step record (id %d, status %d) in %s", id,
                           record->get_status(), m_fileName.c_str());
            return OvErrC_ok;
        }
        while (id > m_transaction.length())
            m_transaction.add(new OvDBTransaction(m_transaction.length(), std::string()));
        if (id == m_transaction.length()) {
            m_transaction.add(record);
            owned.release();
        } else {
            *m_transaction[id] = *record;
        }
        return OvErrC_ok;
    }
    if (starts_with(tag, kIndexRecordTag)) {
        auto* record = dynamic_cast<OvDBIndex*>(object);
        if (!record)
            return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to a OvDBIndex.");
        m_lastSave = record->m_lastSave;
    }
    return OvErrC_ok;
}

} // namespace Orvalin
