#include "fileutils.h"
#include "ovcast.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "ovdbreadahead.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovfilewindow.h"
#include "ovserialisationentry.h"
#include "ovstringstream.h"
#include "ovupdatecounter.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <forward_list>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace Orvalin {

namespace {

OvDatabase::SaveStepHook g_saveStepHook = nullptr;

void step_done(const char* step)
{
    if (g_saveStepHook)
        g_saveStepHook(step);
}

constexpr size_t kPieceSize = 1 << 20; // of the text held before it goes to the new file

// A hash of many gigabytes a second: the check hashes the whole file once more, on the save's
// own thread, and std::hash took some 80 ms of a save of a million objects.
std::uint64_t piece_hash(std::string_view piece)
{
    return XXH3_64bits(piece.data(), piece.size());
}

// The save's text on its way to the new file: held a piece at a time, each given to the sink
// once it is full, so that the whole text is never in memory; each piece is remembered
// by its length and hash for the check of what the file holds. A piece the sink refuses fails
// the stream.
class PieceStream : public std::ostream
{
public:
    explicit PieceStream(const OvDurableSink& sink) : std::ostream(nullptr), m_buffer(sink)
    {
        rdbuf(&m_buffer);
    }
    PieceStream(const PieceStream&) = delete;
    PieceStream& operator=(const PieceStream&) = delete;

    // Gives what is held to the sink; false when the stream has failed.
    bool finish()
    {
        if (!m_buffer.give())
            setstate(std::ios::badbit);
        return good();
    }
    // Whether the sink refused a piece: the file, not the text, failed.
    bool refused() const { return m_buffer.m_failed; }
    std::vector<OvDatabase::WrittenPiece>& pieces() { return m_buffer.m_pieces; }

private:
    // The text is written straight into the piece, which goes to the sink once it is full.
    struct Buffer : std::streambuf {
        explicit Buffer(const OvDurableSink& sink) : m_sink(sink), m_text(kPieceSize)
        {
            setp(m_text.data(), m_text.data() + m_text.size());
        }

        bool give()
        {
            const std::string_view piece(pbase(), static_cast<size_t>(pptr() - pbase()));
            if (!piece.empty() && !m_failed) {
                m_pieces.push_back({piece.size(), piece_hash(piece)});
                m_failed = !m_sink(piece);
            }
            setp(m_text.data(), m_text.data() + m_text.size());
            return !m_failed;
        }
        int_type overflow(int_type c) override
        {
            if (!give())
                return traits_type::eof();
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                *pptr() = traits_type::to_char_type(c);
                pbump(1);
            }
            return traits_type::not_eof(c);
        }

        const OvDurableSink& m_sink;
        std::vector<char> m_text;
        std::vector<OvDatabase::WrittenPiece> m_pieces;
        bool m_failed = false;
    };

    Buffer m_buffer;
};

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
        // What memory holds is what a save writes: never what a failed step left.
        if (ov_err_is_error(reread_after_failed_step()))
            return ov_err_pass(OV_HERE, nullptr);
        if (!d.m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        if (get_complete_file().empty())
            return OvErrC_ok;
        const OvUpdateStamp before = OvUpdateCounter::get_main_counter(false);
        // Through a symbolic link the link's target is replaced, so the link stays a link.
        const std::string& complete = d.m_fileNames.get_target_file();
        if (ov_err_is_error(set_aside_ignored_journal()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(update_derived_data()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(update_all_variables()))
            return ov_err_pass(OV_HERE, nullptr);
        // The file written holds the live objects: their parent links must be what its open
        // accepts.
        if (ov_err_is_error(check_parent_links()))
            return ov_err_pass(OV_HERE, nullptr);
        // An undo after the save rebuilds from the journal: it must hold what is saved. A
        // journal or index that is no longer this database's own holds nothing more: the save
        // keeps every change, and the journal then starts again from it.
        const bool restart = !side_file_not_own().empty();
        if (!restart && changed_since(d.m_lastPartialWrite) &&
            ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("flushed");

        const std::string newFile = d.m_fileNames.new_file();
        // The text goes to the new file as it is made. The check runs inside the durable write,
        // while the new file is synced and before its rename. What either raises is carried out
        // of the writer and passed on afterwards.
        std::vector<WrittenPiece> pieces;
        // A new file, or a journal begun anew: the file just written is where a rebuild starts,
        // and the check notes where it holds each object.
        const bool fresh = restart || !mayTakeBaseCopy;
        WrittenPlaces places;
        int writeRc = OvErrC_ok;
        bool refused = false;
        bool checked = false;
        int checkRc = OvErrC_ok;
        std::exception_ptr thrown;
        const auto produce = [&](const OvDurableSink& sink) {
            PieceStream stream(sink);
            try {
                writeRc = write_objects(stream, 0, true, std::string());
            } catch (OvErrDetails& e) {
                if (!stream.refused()) {
                    thrown = std::current_exception();
                    return false;
                }
                writeRc = e.get_value();
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
            const bool made = !ov_err_is_error(writeRc) && stream.finish();
            refused = stream.refused();
            // The text failed only because the file refused it: the file's failure, which names
            // the file and the system's reason, is the one reported.
            if (refused && ov_err_is_error(writeRc))
                OvError::instance()->pop_error();
            if (!made)
                return false;
            pieces.swap(stream.pieces());
            return true;
        };
        const auto check = [&](const std::string& written, std::string*) {
            checked = true;
            step_done("new written");
            try {
                checkRc = keep_previous_file(written, pieces, mayTakeBaseCopy && !restart,
                                             fresh ? &places : nullptr);
            } catch (...) {
                thrown = std::current_exception();
                return false;
            }
            return !ov_err_is_error(checkRc);
        };
        const OvWriteResult written = ov_file_write_durable(complete, produce, check, newFile);
        if (!written) {
            if (thrown)
                std::rethrow_exception(thrown);
            if (written.m_failure == OvWriteFailure::Check ||
                (!refused && ov_err_is_error(writeRc)))
                return ov_err_pass(OV_HERE, nullptr);
            // The sync or the rename failed after the previous file was kept: the file is still
            // in place.
            if (checked)
                ov_file_delete(d.m_fileNames.old_file(), false);
            if (written.m_failure == OvWriteFailure::Create)
                return ov_err_message(OvErrC_FileCreate, OV_HERE,
                                      "Could not create the file %s (%s)", newFile.c_str(),
                                      written.m_text.c_str());
            return ov_err_error(OvErrC_FileWrite, OV_HERE, "Failed write of %s (%s)",
                                newFile.c_str(), written.m_text.c_str());
        }
        step_done("replaced");
        if (ov_err_is_error(rotate_backups()))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("backups rotated");
        if (ov_err_is_error(restart ? restart_journal() : d.m_dbIndex.mark_saved()))
            return ov_err_pass(OV_HERE, nullptr);
        step_done("marked saved");
        if (fresh)
            begin_history_from_saved(places);
        d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
        d.m_lastFullWrite = d.m_lastPartialWrite;
        if (!changed_since(before)) {
            if (before != d.m_quietTo)
                d.m_quietFrom = before;
            d.m_quietTo = OvUpdateCounter::get_main_counter(false);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        // As a save that failed at that step: the journal holds every committed change until
        // the save mark, and the database counts as modified until a save succeeds.
        return ov_db_out_of_memory(__FILE__, __LINE__);
    }
    return OvErrC_ok;
}

namespace {

// Whether the name still holds the file as it was known, or none where none was: looked at by
// name, since an append checks the file it opens again.
bool still_own(const std::string& path, const OvKnownFile& known)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return !known.m_known;
    return ov_file_not_own_only(info, S_IWGRP | S_IWOTH).empty() && known.differs(info).empty();
}

} // namespace

std::string OvDatabase::side_file_not_own() const
{
    const Impl& d = *m_impl;
    if (!still_own(d.m_fileNames.get_partial_file(), d.m_journal))
        return d.m_fileNames.get_partial_file();
    if (!still_own(d.m_fileNames.get_index_file(), d.m_dbIndex.get_known_file()))
        return d.m_fileNames.get_index_file();
    return std::string();
}

int OvDatabase::restart_journal()
{
    Impl& d = *m_impl;
    if (ov_err_is_error(d.m_fileNames.set_aside_journal_files()))
        return ov_err_pass(OV_HERE, nullptr);
    // The file just saved holds every step: the steps, the base copy and the history go, and
    // the next batch begins a journal of its own with the header.
    d.m_dbIndex.reset(false);
    d.m_dbIndex.set_file_name(d.m_fileNames.get_index_file(), d.m_fileNames.get_target_file());
    d.m_fileNames.forget_base_file();
    d.m_history.clear();
    d.m_journal = OvKnownFile();
    d.m_firstPartialWrite = true;
    d.m_journalTornFrom = -1;
    return OvErrC_ok;
}

void OvDatabase::WrittenPlaces::note(int id, std::int64_t offset, size_t length) noexcept
{
    if (m_lost)
        return;
    if (m_places.empty())
        step_done("first place found");
    try {
        m_places.push_back({id, offset, length});
    } catch (const std::bad_alloc&) {
        // The file is written all the same: only the undo after the save is slower.
        m_lost = true;
        std::vector<WrittenPlace>().swap(m_places);
    }
}

void OvDatabase::begin_history_from_saved(const WrittenPlaces& places)
{
    Impl& d = *m_impl;
    d.m_history.clear();
    // The history then knows the start file alone: a base copy or a journal would be more.
    if (places.m_lost || d.m_readOnly || start_file() != d.m_fileNames.get_complete_file() ||
        ov_file_exists(d.m_fileNames.get_partial_file()))
        return;
    // The file holds the database object's block and every stored object's in index order,
    // each once, as this database wrote them; anything else leaves the places unknown.
    const OvPtrArrayIndex<OvDBObject>& objects = d.m_object;
    int next = 0;
    for (const WrittenPlace& place : places.m_places) {
        if (next < objects.length() && objects[next]->get_id() == place.m_id)
            ++next;
        else if (place.m_id != get_id() || place.m_id == OvDBObject::kNoId)
            return;
    }
    if (next != objects.length())
        return;
    // Each object stands where an open of the file would put it.
    next = 0;
    for (const WrittenPlace& place : places.m_places)
        if (place.m_id != get_id())
            objects[next++]->set_store_order(OvDBHistory::start_place(place.m_offset));
    // Where memory runs out while the history notes them, it stays cleared: an undo then
    // rebuilds from the files, and the save stands.
    try {
        d.m_history.begin(start_file(), d.m_fileNames.get_partial_file());
        for (const WrittenPlace& place : places.m_places)
            d.m_history.note_start(place.m_id, place.m_offset, place.m_length);
    } catch (const std::bad_alloc&) {
        d.m_history.clear();
    }
}

int OvDatabase::keep_previous_file(const std::string& newFile,
                                   const std::vector<WrittenPiece>& pieces, bool mayTakeBaseCopy,
                                   WrittenPlaces* places)
{
    Impl& d = *m_impl;
    // The file holds what was written, piece by piece, and that reads back as the database:
    // each block of it is one object's text as this database wrote it. It is read a part at a
    // time, as an open reads it, so that the check holds no copy of the file.
    OvFileWindow file(newFile);
    if (!file.is_open())
        return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s",
                              newFile.c_str());
    if (ov_err_is_error(check_written_parts(newFile, file, pieces, places)))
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
    // What was put at a backup's name while the file was open is no backup of it: moved along,
    // it would take the place of one (a real backup, or what the next open refuses), and the
    // last slot's rename would put an end to it. It goes aside first, whole.
    for (int n = 0; n < d.m_backupCount; ++n)
        if (names.is_foreign_backup(n) && ov_err_is_error(names.set_aside(names.backup_file(n))))
            return ov_err_pass(OV_HERE, nullptr);
    for (int n = d.m_backupCount - 1; n >= 0; --n) {
        const std::string source = n == 0 ? names.old_file() : names.backup_file(n - 1);
        if (!ov_file_exists(source))
            continue;
        if (ov_err_is_error(ov_file_rename(source, names.backup_file(n), true)))
            return ov_err_pass(OV_HERE, nullptr);
        // A backup made before the file was made private becomes private with it.
        ov_side_file_limit_mode(names.backup_file(n), names.get_target_file());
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
        std::string text;
        if (!ov_file_read(fileName, text))
            return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s",
                                  fileName.c_str());
        if (ov_err_is_error(compare_written(fileName, text, appType, false)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::check_written_parts(const std::string& fileName, OvFileWindow& file,
                                    const std::vector<WrittenPiece>& pieces,
                                    WrittenPlaces* places) const
{
    const auto not_held = [&fileName] {
        return ov_err_error(OvErrC_CorruptDatabase, OV_HERE,
                            "The written file %s does not hold what was written.",
                            fileName.c_str());
    };
    const auto read_failed = [] {
        return ov_err_error(OvErrC_FileRead, OV_HERE, "Could not read from the file.");
    };
    // Each piece is checked once the text holds it whole, and no text leaves before the pieces
    // it begins are checked; the blocks are compared as the parts of whole entries come.
    size_t piece = 0;
    std::int64_t pieceAt = 0;
    std::int64_t compared = -1; // where the text not yet compared begins, once the header is read
    std::vector<int> seen;
    // The threads beside the reading also match each block with the object of its id, which
    // nothing changes while the save runs: the reading then makes no object of those blocks.
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    const auto match = [&objects](const OvKnownForm& form, const OvKnownForm::Room& values) {
        const auto* stored = dynamic_cast<const OvDBKnownForm*>(&form);
        if (!stored)
            return OvDBObject::kNoId;
        const int id = stored->stored_id(values);
        const OvDBObject* object = objects.find(id);
        return object && stored->stores_same(values, *object) ? id : OvDBObject::kNoId;
    };
    OvDBReadAhead ahead{std::string_view(), OvDBReadAhead::kSlice,
                        ov_exec_workers(kDBCheckAheadMaxThreads), match};
    for (;;) {
        const std::string_view text = file.text();
        const std::int64_t offset = file.offset();
        const bool whole = file.at_end();
        for (; piece < pieces.size() &&
               pieceAt - offset + static_cast<std::int64_t>(pieces[piece].m_length) <=
                   static_cast<std::int64_t>(text.size());
             ++piece) {
            const std::string_view held =
                text.substr(static_cast<size_t>(pieceAt - offset), pieces[piece].m_length);
            if (piece_hash(held) != pieces[piece].m_hash)
                return not_held();
            pieceAt += static_cast<std::int64_t>(pieces[piece].m_length);
        }
        if (compared < 0) {
            if (!whole && text.find('\n') == std::string_view::npos) {
                if (!file.read_more())
                    return read_failed();
                continue;
            }
            OvSrlText in(text);
            std::string_view line;
            if (!in.read_line(line) || line != OvDB_Magic)
                return ov_err_error(OvErrC_NotADatabase, OV_HERE,
                                    "The file you are opening is not a database file.");
            compared = offset + static_cast<std::int64_t>(in.position());
        }
        const std::string_view rest = text.substr(static_cast<size_t>(compared - offset));
        size_t end = rest.size();
        if (!whole) {
            bool cut = true;
            end = ov_db_whole_entries_end(rest, cut);
            if (!cut || end == 0) {
                if (!(cut ? file.read_more() : file.read_rest()))
                    return read_failed();
                continue;
            }
        }
        if (ov_err_is_error(compare_blocks(fileName, rest.substr(0, end), m_impl->m_appType, true,
                                           seen, &ahead, compared, places)))
            return ov_err_pass(OV_HERE, nullptr);
        compared += static_cast<std::int64_t>(end);
        if (whole) {
            if (piece != pieces.size() ||
                pieceAt != offset + static_cast<std::int64_t>(text.size()))
                return not_held();
            break;
        }
        const std::int64_t leaves = piece < pieces.size() ? std::min(compared, pieceAt) : compared;
        if (!(leaves > offset ? file.take(static_cast<size_t>(leaves - offset)) : file.read_more()))
            return read_failed();
    }
    return held_all_seen(seen);
}

// Block by block, so that only one object read back is held at a time. An object of the file
// that the database does not hold is no mismatch; a live one of the database that the file does
// not hold is.
int OvDatabase::compare_written(const std::string& fileName, std::string_view text,
                                const std::string& appType, bool blocksAreOwn) const
{
    OvSrlText in(text);
    std::string_view line;
    if (!in.read_line(line) || line != OvDB_Magic)
        return ov_err_error(OvErrC_NotADatabase, OV_HERE,
                            "The file you are opening is not a database file.");
    std::vector<int> seen;
    if (ov_err_is_error(compare_blocks(fileName, text.substr(in.position()), appType, blocksAreOwn,
                                       seen, nullptr)))
        return ov_err_pass(OV_HERE, nullptr);
    return held_all_seen(seen);
}

int OvDatabase::compare_blocks(const std::string& fileName, std::string_view text,
                               const std::string& appType, bool blocksAreOwn,
                               std::vector<int>& seen, OvDBReadAhead* ahead, std::int64_t offset,
                               WrittenPlaces* places) const
{
    std::optional<OvDBReadAhead::Part> part;
    if (ahead)
        part.emplace(*ahead, text);
    OvSrlText in(text);
    OvStringStream heldText;
    OvStringStream back;
    OvSrlEntryView entry;
    std::forward_list<std::string> owned;
    // Nearly every block holds a record of one of a few classes.
    OvCastByClass<const OvDatabase, const OvObject> as_database;
    OvCastByClass<const OvDBObject, const OvObject> as_stored;
    for (;; owned.clear()) {
        // Each block is passed over once, its object read on the way where it plainly holds one.
        OvObject* created = nullptr;
        int sameId = OvDBObject::kNoId;
        const size_t at = in.position();
        const int rc = OvDBReadAhead::read_entry_object(part ? &*part : nullptr, in, entry, owned,
                                                        std::string_view(), &created, &sameId);
        std::unique_ptr<OvObject> loaded(created);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // From its "@" line to its closing line, as an open notes it.
        const auto place = [&](int id) {
            if (places)
                places->note(id, offset + static_cast<std::int64_t>(at), in.position() - at);
        };
        if (sameId != OvDBObject::kNoId) {
            place(sameId);
            seen.push_back(sameId);
            continue;
        }
        if (rc == OvErrC_okEndOfRecord) {
            if (in.failed())
                break;
            continue;
        }
        if (entry.m_type != OvSrlEntry_Object)
            continue;
        if (!loaded) {
            const int read = OvObject::create_from_text(entry.m_value, &created);
            loaded.reset(created);
            if (ov_err_is_error(read))
                return ov_err_pass(OV_HERE, nullptr);
        }
        const OvDBObject* block = as_stored(created);
        place(block && entry.m_tag.compare(0, std::string_view(OvDB_ObjectTag).size(),
                                           OvDB_ObjectTag) == 0
                  ? block->get_id()
                  : OvDBObject::kNoId);
        if (const OvDatabase* database = as_database(created)) {
            if (!appType.empty() && appType != database->get_app_type())
                return ov_err_message(OvErrC_WrongAppType, OV_HERE,
                                      "%s is not a %s data file (it is a %s data file).",
                                      fileName.c_str(), appType.c_str(),
                                      database->get_app_type().c_str());
            continue;
        }
        const OvDBObject* object = as_stored(created);
        const OvDBObject* held = object ? m_impl->m_object.find(object->get_id()) : nullptr;
        if (!held)
            continue;
        seen.push_back(held->get_id());
        // Found equal in all it stores, the object would write the same text.
        if (held->is_stored_equal(*object))
            continue;
        // One stream for every object: making one costs more than writing most objects.
        std::string_view original = entry.m_value;
        if (!blocksAreOwn) {
            heldText.text().clear();
            held->write(heldText);
            original = heldText.text();
        }
        back.text().clear();
        loaded->write(back);
        if (back.text() != original) {
            const std::string both =
                "--Original\n" + std::string(original) + "--Loaded\n" + back.text();
            return ov_err_error(OvErrC_CorruptDatabase, OV_HERE, "Objects ID %d do not match.\n%s",
                                held->get_id(), both.c_str());
        }
    }
    return OvErrC_ok;
}

int OvDatabase::held_all_seen(std::vector<int>& seen) const
{
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    // A file this database wrote holds its live objects in their order: one walk tells.
    size_t next = 0;
    for (int i = 0; i < objects.length() && next <= seen.size(); ++i) {
        prefetch_after(i);
        const OvDBObject* object = objects[i];
        if (object->get_state() == kStateDeleted)
            continue;
        next = next < seen.size() && seen[next] == object->get_id() ? next + 1 : seen.size() + 1;
    }
    if (next <= seen.size())
        return OvErrC_ok;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < objects.length(); ++i) {
        const OvDBObject* object = objects[i];
        if (object->get_state() != kStateDeleted &&
            !std::binary_search(seen.begin(), seen.end(), object->get_id()))
            return ov_err_error(OvErrC_CorruptDatabase, OV_HERE,
                                "Object ID %d missing from written database.", object->get_id());
    }
    return OvErrC_ok;
}

} // namespace Orvalin
