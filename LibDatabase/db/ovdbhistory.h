#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvalin {

// Where the text of every stored object stands in an open database's files, so that an undo or a
// redo reads back only the objects of its step: for each object its block in the file the
// journal began from, and each block of it in the journal with the undo step that batch belongs
// to. The files stay the truth; this only knows where to look in them, and says when they are no
// longer the ones it was made from.
//
// A place orders the blocks as a rebuild reads them: the start file's by their offset, then the
// journal's by theirs. It is also the position an object takes in the object index.
class OvDBHistory
{
public:
    static constexpr int kNoStep = -1; // a batch that joins no step: always applied
    static constexpr std::int64_t kNoPlace = -1;

    // One block of an object: its place and length (from its entry's "@" line to its closing
    // line), the step of its batch, and whether it is a tombstone.
    struct Entry {
        std::int64_t m_place = kNoPlace;
        std::uint32_t m_length = 0;
        int m_step = kNoStep;
        bool m_tombstone = false;
    };

    // The place of the start file's block at offset, and of the journal's; the count-th object
    // made in this session comes after every place of the files.
    static std::int64_t start_place(std::int64_t offset);
    static std::int64_t journal_place(std::int64_t offset);
    static std::int64_t session_place(std::int64_t count);
    static bool in_journal(std::int64_t place);
    // The offset in its file.
    static std::int64_t offset_of(std::int64_t place);

    // Forgets everything: until it is made again, an undo rebuilds the database.
    void clear();
    bool is_known() const;
    // Begins anew for a start file and a journal as they are now (the journal may be missing).
    void begin(const std::string& startFile, const std::string& journal);
    // The journal as it is now, after this database appended to it. The start file is never
    // written: it only takes another name for the same file.
    void journal_changed(const std::string& journal);
    // Whether the files under these names are still those it knows, unchanged by any other
    // hand.
    bool files_unchanged(const std::string& startFile, const std::string& journal) const;

    void note_start(int id, std::int64_t offset, size_t length);
    void note_journal(int id, std::int64_t offset, size_t length, int step, bool tombstone);

    // The objects with a block in a batch of the step, each once.
    std::vector<int> objects_of(int step) const;
    // The blocks of the object in the order a rebuild reads them.
    std::vector<Entry> entries_of(int id) const;

private:
    // What tells a file apart from the same name holding another: its identity, size and time.
    struct FileState {
        bool m_exists = false;
        std::uint64_t m_device = 0;
        std::uint64_t m_inode = 0;
        std::int64_t m_size = 0;
        std::int64_t m_modified = 0; // nanoseconds
        bool operator==(const FileState& other) const;
    };
    static FileState state_of(const std::string& path);

    bool m_known = false;
    FileState m_startState;
    FileState m_journalState;
    std::vector<std::int64_t> m_start;                       // by id; kNoPlace when none
    std::vector<std::uint32_t> m_startLength;                // by id
    std::unordered_map<int, std::vector<Entry>> m_inJournal; // by id
    std::unordered_map<int, std::vector<int>> m_steps;       // the objects of each step's batches
};

} // namespace Orvalin
