/*
 * Compares the id map with std::unordered_map over seeded random sequences, then pins down the
 * layout that shows from outside. Small keys from 0 up stand directly in the places counted by
 * direct_count(), while negative keys and keys far beyond the number of entries are hashed into
 * bucket_count() slots, a power of two at most three quarters full. Stored pointers may be null,
 * so presence is told by comparing find() with end(), not by the value. Growing, erasing and
 * moving a key from the slots to its own place must not lose another key.
 */
#include "ovidmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Orvalin;

namespace {

using IdMap = OvIdMap<int, int>;
using Reference = std::unordered_map<int, int*>;

// Pointers to stand for stored objects; null is a value like any other.
int g_targets[16];

// Cycles through the sixteen addresses and then null: 15 gives the last address, 16 gives null and
// 17 the first address again.
int* target(unsigned i)
{
    return i % 17 == 16 ? nullptr : &g_targets[i % 17];
}

// The map's entries, sorted, as the reference holds them.
std::vector<std::pair<int, int*>> sorted(const IdMap& map)
{
    std::vector<std::pair<int, int*>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<std::pair<int, int*>> sorted(const Reference& map)
{
    std::vector<std::pair<int, int*>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end());
    return entries;
}

void expect_same(const IdMap& map, const Reference& reference)
{
    // A fatal check returns only from the function it stands in, so on differing sizes the
    // contents are not compared, but the caller goes on.
    ASSERT_EQ(reference.size(), map.size());
    EXPECT_EQ(reference.empty(), map.empty());
    EXPECT_EQ(sorted(reference), sorted(map));
}

// Keys drawn from a pool: consecutive ids, ids on strides that share the low bits, negatives and
// the extremes of int, so that runs of probes collide and cross the end of the slot array.
std::vector<int> key_pool(int base, int stride, int count)
{
    std::vector<int> keys;
    // The sum is formed in 64 bits so that the product cannot overflow on the way. The result must
    // still fit an int: base -3 with stride 2^28 gives 1879048189 as its eighth key.
    for (int i = 0; i < count; ++i)
        keys.push_back(static_cast<int>(static_cast<std::int64_t>(base) +
                                        static_cast<std::int64_t>(i) * stride));
    // A pool may hold a key twice, such as 1 for the consecutive ids; that key is merely drawn
    // more often.
    keys.insert(keys.end(), {INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, -1, 0, 1});
    return keys;
}

struct SequenceCase {
    const char* name;
    int base;
    int stride;
    int poolSize;
    int steps;
    int erasePercent; // the rest are split between inserts and lookups
    unsigned seed;
};

// The seed fixed in each row lets a failing sequence run again the same way with the same standard
// library.
const SequenceCase kSequences[] = {
    {"consecutive ids", 1, 1, 200, 20000, 30, 1},
    {"small map, keys reused", 1, 1, 6, 20000, 45, 2},
    {"stride 1024", 0, 1024, 300, 20000, 30, 3},
    {"stride 2^20", 7, 1 << 20, 300, 20000, 30, 4},
    {"negative ids", -5000, -3, 400, 20000, 30, 5},
    {"mostly erasing", 100, 8, 64, 20000, 60, 6},
    {"large ids", INT_MAX - 600000, 2000, 300, 20000, 30, 7},
};

} // namespace

TEST(IdMap, RandomSequencesAnswerAsTheStandardMap)
{
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        const std::vector<int> keys = key_pool(c.base, c.stride, c.poolSize);
        std::mt19937 random(c.seed);
        std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
        std::uniform_int_distribution<int> percent(0, 99);
        IdMap map;
        Reference reference;
        for (int step = 0; step < c.steps; ++step) {
            const int key = keys[pick(random)];
            // With erasePercent 30, rolls 0 to 29 erase, 30 to 64 insert and 65 to 99 look up. The
            // parity of the roll then chooses between the two ways to erase or to insert.
            const int roll = percent(random);
            if (roll < c.erasePercent) {
                if (roll % 2 == 0) {
                    ASSERT_EQ(reference.erase(key), map.erase(key));
                } else {
                    const auto it = map.find(key);
                    ASSERT_EQ(reference.count(key) != 0, it != map.end());
                    if (it != map.end()) {
                        map.erase(it);
                        reference.erase(key);
                    }
                }
            } else if (roll < c.erasePercent + (100 - c.erasePercent) / 2) {
                int* value = target(static_cast<unsigned>(step));
                // Has to be asked before either map changes, since afterwards the key is present
                // in both cases.
                const bool isNew = reference.count(key) == 0;
                if (roll % 2 == 0) {
                    reference[key] = value;
                    const auto placed = map.insert_or_assign(key, value);
                    ASSERT_EQ(isNew, placed.second);
                    ASSERT_EQ(key, placed.first->first);
                    ASSERT_EQ(value, placed.first->second);
                } else {
                    // try_emplace leaves the value of a present key alone, so the result is
                    // compared with what the reference kept and not with the new value.
                    const auto kept = reference.try_emplace(key, value);
                    const auto placed = map.try_emplace(key, value);
                    ASSERT_EQ(isNew, placed.second);
                    ASSERT_EQ(kept.first->second, placed.first->second);
                }
            } else {
                const auto expected = reference.find(key);
                const auto it = map.find(key);
                ASSERT_EQ(expected != reference.end(), it != map.end()) << "key " << key;
                if (it != map.end()) {
                    ASSERT_EQ(key, it->first);
                    ASSERT_EQ(expected->second, it->second);
                }
            }
            ASSERT_EQ(reference.size(), map.size());
            // Every key of the pool after each change at first, when runs are short and erasures
            // shift them; then now and then.
            if (step < 500 || step % 97 == 0) {
                for (int probe : keys)
                    ASSERT_EQ(reference.count(probe) != 0, map.find(probe) != map.end())
                        << "key " << probe << " at step " << step;
            }
        }
        expect_same(map, reference);
    }
}

// Eight slots hold at most six entries, so runs of probes in a full small map often cross the
// end of the slot array: erasing its entries in many random orders moves some back across it.
TEST(IdMap, ErasuresInAFullSmallMapKeepEveryOtherKey)
{
    // The fifteen keys of this pool are all different, which the later checks need: six of them
    // make six entries, and each erase must answer 1.
    const std::vector<int> keys = key_pool(-3, 1 << 28, 8);
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> chosen = keys;
        std::shuffle(chosen.begin(), chosen.end(), random);
        chosen.resize(6);
        IdMap map;
        for (int key : chosen)
            map.insert_or_assign(key, &g_targets[0]);
        // Six entries just reach the limit of three quarters, as 6 * 4 = 8 * 3, so the map must
        // not have grown to sixteen slots.
        ASSERT_EQ(8u, map.bucket_count());
        std::shuffle(chosen.begin(), chosen.end(), random);
        for (size_t gone = 0; gone < chosen.size(); ++gone) {
            ASSERT_EQ(1u, map.erase(chosen[gone]));
            ASSERT_EQ(map.end(), map.find(chosen[gone]));
            // An erasure that broke a run of probes would show here as a remaining key that can no
            // longer be found.
            for (size_t kept = gone + 1; kept < chosen.size(); ++kept)
                ASSERT_NE(map.end(), map.find(chosen[kept]))
                    << "round " << round << ", key " << chosen[kept];
        }
        EXPECT_TRUE(map.empty());
    }
}

// Keys far from 0, as no store hands out: all of them hashed.
TEST(IdMap, GrowsByDoublingWithItsEntriesOnly)
{
    constexpr int kBase = 1000000000;
    const int kStrides[] = {1, 2, 16, 4096, -7};
    for (int stride : kStrides) {
        SCOPED_TRACE(stride);
        IdMap map;
        EXPECT_EQ(0u, map.bucket_count());
        EXPECT_EQ(map.end(), map.find(kBase));
        size_t buckets = 0;
        for (int i = 0; i < 5000; ++i) {
            // The largest key is 1000000000 + 4999 * 4096 = 1020475904, so no stride overflows an
            // int.
            map.insert_or_assign(kBase + i * stride, &g_targets[i % 16]);
            const size_t now = map.bucket_count();
            ASSERT_TRUE(now == buckets || now == buckets * 2 || (buckets == 0 && now == 8)) << i;
            ASSERT_EQ(0u, now & (now - 1)) << "a power of two";
            // A seventh entry in eight slots would give 28 against 24, so the map must have
            // sixteen by then. The upper bound for seven entries is 28, which admits sixteen slots
            // and rejects 32.
            ASSERT_LE(map.size() * 4, now * 3) << "at most three quarters full";
            ASSERT_LE(now, std::max<size_t>(8, map.size() * 4)) << "no more than needed";
            buckets = now;
            // Looks up all earlier keys on 20 of the 5000 inserts; doing so on each would take
            // about 12.5 million lookups for one stride.
            if (i % 250 == 0) {
                for (int j = 0; j <= i; ++j)
                    ASSERT_EQ(&g_targets[j % 16], map.find(kBase + j * stride)->second) << j;
            }
        }
    }
}

TEST(IdMap, ExtremeKeysTakeNoMoreRoomThanAnyOther)
{
    IdMap map;
    map.insert_or_assign(INT_MAX, &g_targets[1]);
    map.insert_or_assign(INT_MIN, &g_targets[2]);
    // A place of its own for INT_MAX would need 2^31 places. Eight slots show that both extremes
    // were hashed.
    EXPECT_EQ(8u, map.bucket_count());
    EXPECT_EQ(&g_targets[1], map.find(INT_MAX)->second);
    EXPECT_EQ(&g_targets[2], map.find(INT_MIN)->second);

    OvIdMap<std::int64_t, int> wide;
    wide.insert_or_assign(INT64_MAX, &g_targets[3]);
    wide.insert_or_assign(INT64_MIN, &g_targets[4]);
    wide.insert_or_assign(std::int64_t(1) << 40, &g_targets[5]);
    EXPECT_EQ(8u, wide.bucket_count());
    EXPECT_EQ(&g_targets[3], wide.find(INT64_MAX)->second);
    EXPECT_EQ(&g_targets[4], wide.find(INT64_MIN)->second);
    EXPECT_EQ(&g_targets[5], wide.find(std::int64_t(1) << 40)->second);
    // The low 32 bits of 2^40 are all zero, so a key cut down to an int on its way in would be
    // found here as 0.
    EXPECT_EQ(wide.end(), wide.find(0));
}

// The ids of one kind of object among others: room reserved up to the largest holds them all
// directly without widening again; keys too far beyond the entries for that are hashed.
TEST(IdMap, RoomReservedUpToTheLargestKeyHoldsThemWithoutWidening)
{
    IdMap map;
    // Takes the number of entries and the largest key. Keys 0 to 1080 need 1081 places, even
    // though 0 to 80 stay empty in this test.
    map.reserve(1000, 1080);
    EXPECT_EQ(1081u, map.direct_count());
    for (int i = 81; i <= 1080; ++i)
        map.insert_or_assign(i, target(unsigned(i)));
    EXPECT_EQ(1081u, map.direct_count());
    EXPECT_EQ(0u, map.bucket_count());
    EXPECT_EQ(1000u, map.size());
    for (int i = 81; i <= 1080; ++i)
        ASSERT_EQ(target(unsigned(i)), map.find(i)->second) << i;
    map.reserve(10, 1000); // never shrinks
    EXPECT_EQ(1081u, map.direct_count());

    IdMap sparse;
    sparse.reserve(3, 1000000);
    // Three entries justify at most 70 direct places, so the largest key of 1000000 does not make
    // the map take room for a million. The large keys must be found all the same.
    EXPECT_GE(2u * 3 + 64, sparse.direct_count());
    for (int key : {5, 500000, 1000000})
        sparse.insert_or_assign(key, &g_targets[1]);
    EXPECT_EQ(3u, sparse.size());
    for (int key : {5, 500000, 1000000})
        EXPECT_EQ(&g_targets[1], sparse.find(key)->second) << key;

    IdMap none;
    // A largest key of -1 leaves no key that could stand directly, so nothing is reserved despite
    // the count of 5.
    none.reserve(5, -1);
    EXPECT_EQ(0u, none.direct_count());
    EXPECT_TRUE(none.empty());
}

// Ids handed out from 0 stand at their own place, whatever their order; a key far beyond the
// entries is hashed, and moves to its own place once the entries reach it.
TEST(IdMap, IdsFromZeroStandAtTheirOwnPlaceAndOthersAreHashed)
{
    IdMap map;
    map.reserve(1000);
    for (int i = 0; i < 1000; ++i)
        map.insert_or_assign(i, nullptr);
    EXPECT_EQ(0u, map.bucket_count());
    EXPECT_EQ(1000u, map.size());
    // The value is null, so only the comparison with end() shows that 999 is present and 1000 is
    // not.
    ASSERT_NE(map.end(), map.find(999));
    EXPECT_EQ(nullptr, map.find(999)->second);
    EXPECT_EQ(map.end(), map.find(1000));

    // With 1000 entries, 5000 lies too far out for a place of its own and -1 can have none, so
    // these two bring in the first eight slots.
    map.insert_or_assign(5000, &g_targets[1]);
    map.insert_or_assign(-1, &g_targets[2]);
    EXPECT_EQ(8u, map.bucket_count());
    // Going down from 4999 brings in the farthest keys first, while the map has only 1002 entries.
    // With the 4000 added here it ends at 5002.
    for (int i = 4999; i >= 1000; --i)
        map.insert_or_assign(i, &g_targets[i % 16]);
    EXPECT_EQ(5002u, map.size());
    EXPECT_EQ(&g_targets[1], map.find(5000)->second);
    EXPECT_EQ(&g_targets[2], map.find(-1)->second);
    for (int i = 1000; i < 5000; ++i)
        ASSERT_EQ(&g_targets[i % 16], map.find(i)->second) << i;
    // Iteration has to pass through direct places and hashed slots alike; the count would show an
    // entry skipped or met twice.
    size_t visited = 0;
    for (const auto& entry : map) {
        ASSERT_EQ(entry.second, map.find(entry.first)->second);
        ++visited;
    }
    EXPECT_EQ(map.size(), visited);

    EXPECT_EQ(1u, map.erase(5000));
    // Key 0 holds null, so its place must tell an erased entry from one whose value is null.
    EXPECT_EQ(1u, map.erase(0));
    EXPECT_EQ(map.end(), map.find(0));
    EXPECT_EQ(map.end(), map.find(5000));
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.end(), map.find(5));
}

TEST(IdMap, IterationVisitsEachEntryOnce)
{
    IdMap map;
    Reference reference;
    for (int i = -300; i < 300; i += 3) {
        map.insert_or_assign(i * 977, target(static_cast<unsigned>(i + 300)));
        reference[i * 977] = target(static_cast<unsigned>(i + 300));
    }
    // Every third of the 200 keys is erased, 67 in all, so iteration has to step over gaps and
    // visit the 133 left.
    for (int i = -300; i < 300; i += 9) {
        map.erase(i * 977);
        reference.erase(i * 977);
    }
    std::map<int, int> visits;
    for (const auto& [key, item] : map) {
        ++visits[key];
        EXPECT_EQ(reference.at(key), item);
    }
    EXPECT_EQ(reference.size(), visits.size());
    for (const auto& [key, count] : visits)
        EXPECT_EQ(1, count) << key;
    // The range loop above uses the prefix increment; this one covers the postfix form.
    size_t steps = 0;
    for (auto it = map.begin(); it != map.end(); it++)
        ++steps;
    EXPECT_EQ(reference.size(), steps);
}

TEST(IdMap, CopiesSwapsAndMovesAreIndependent)
{
    IdMap first;
    for (int i = 0; i < 100; ++i)
        first.insert_or_assign(i, &g_targets[i % 16]);
    IdMap copy(first);
    // One entry goes and one comes, so both maps still have 100 entries and only the lookups of 5
    // and 500 tell them apart.
    copy.erase(5);
    copy.insert_or_assign(500, &g_targets[0]);
    EXPECT_NE(first.end(), first.find(5));
    EXPECT_EQ(first.end(), first.find(500));
    EXPECT_EQ(100u, first.size());
    EXPECT_EQ(100u, copy.size());

    IdMap other;
    other.insert_or_assign(-1, nullptr);
    other.swap(copy);
    EXPECT_EQ(1u, copy.size());
    EXPECT_NE(copy.end(), copy.find(-1));
    EXPECT_EQ(nullptr, copy.find(-1)->second);
    EXPECT_EQ(100u, other.size());
    EXPECT_NE(other.end(), other.find(500));

    IdMap moved(std::move(other));
    EXPECT_EQ(100u, moved.size());
    EXPECT_NE(moved.end(), moved.find(500));
    IdMap assigned;
    assigned = std::move(moved);
    EXPECT_EQ(100u, assigned.size());
    assigned = first;
    EXPECT_EQ(sorted(first), sorted(assigned));

    // Clearing the source after the assignment shows that assigned has entries of its own, and the
    // insert below that a cleared map can be filled again.
    first.clear();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(first.end(), first.find(7));
    first.insert_or_assign(7, &g_targets[7]);
    EXPECT_EQ(&g_targets[7], first.find(7)->second);
    EXPECT_EQ(100u, assigned.size());
}
