/*
 * Builds a result table in three passes: columns from the query's fields, rows by a depth-first
 * search that binds one object per type and tests conditions as it goes, then a text for every row
 * and column. A row keeps only object ids, so the cell pass looks the objects up again. Both later
 * passes get their texts from compute_value, which first reads the item's qualifiers into
 * m_dateRange and m_format. m_impl carries what they share: a scratch object list, refilled before
 * each value, and the dates already read in this run.
 */
#include "ovqueryrunner.h"

#include "ovdatabase.h"
#include "ovdbobject.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovquerycell.h"
#include "ovquerycondid.h"
#include "ovquerycondspec.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryresult.h"
#include "ovvariable.h"
#include "textutils.h"

#include <unordered_map>

namespace Orvalin {

namespace {

// The object type that stands for the database object itself.
const std::string kDatabaseType = "DB";
const std::string kAllVariablesField = "*";
constexpr char kValueSeparator = ' ';

// Null tells enumerate_tuples that a type is still unbound. It binds a type only then, so a tuple
// holds at most one object per type and the first found is the only one.
OvDBObject* first_of_type(const OvPtrArray<OvDBObject>& objects, const std::string& type)
{
    for (int i = 0; i < objects.length(); ++i)
        if (objects[i]->get_container_tag() == type)
            return objects[i];
    return nullptr;
}

int no_database(const std::string& location)
{
    return ov_err_error(OvErrC_NullPointer, location, "No database to run the query over.");
}

} // namespace

struct OvQueryRunner::Impl {
    // The object list of the value being computed; kept to spare an allocation per value.
    ObjectList m_objects{false};
    std::unordered_map<std::string, OvDate> m_dates;
};

OvQueryRunner::OvQueryRunner(const OvQuery& query)
    : m_query(query), m_impl(std::make_unique<Impl>())
{
    // Until a first value is computed, the range reads the same as for an item without qualifiers.
    m_dateRange.set_max();
}

// Defined here, where Impl is complete: unique_ptr needs the full type to destroy it.
OvQueryRunner::~OvQueryRunner() = default;

int OvQueryRunner::run(OvDatabase* database, OvQueryResult& result)
{
    try {
        // Emptied before the database is checked, so a refused run does not leave an earlier
        // result in the table.
        result.reset(false);
        m_impl->m_dates.clear();
        if (!database)
            return no_database(OV_HERE);
        for (int i = 0; i < m_query.get_field_count(); ++i)
            if (ov_err_is_error(result.add_column(m_query.get_field(i))))
                return ov_err_pass(OV_HERE, "while adding the columns of %s",
                                   m_query.get_name().c_str());
        ObjectList tuple(false);
        if (ov_err_is_error(enumerate_tuples(database, result, 0, tuple)))
            return ov_err_pass(OV_HERE, "while running %s", m_query.get_name().c_str());
        if (ov_err_is_error(fill_cells(database, result)))
            return ov_err_pass(OV_HERE, "while filling the cells of %s",
                               m_query.get_name().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Recurses in two ways: with the same index after binding a type, and with the next index after a
// condition has passed. With one condition on A and a second on A and B, two As and three Bs give
// at most six rows; an A that fails the first condition never has its three pairs built.
int OvQueryRunner::enumerate_tuples(OvDatabase* database, OvQueryResult& result, int conditionIndex,
                                    ObjectList& tuple)
{
    try {
        if (!database)
            return no_database(OV_HERE);
        // A query without conditions gets here at once with an empty tuple and yields one row
        // without ids.
        if (conditionIndex >= m_query.get_condition_count()) {
            auto* row = new OvQueryId;
            for (int i = 0; i < tuple.length(); ++i)
                row->add_id(tuple[i]->get_id());
            result.add_row(row);
            return OvErrC_ok;
        }
        const OvQueryCond& condition = *m_query.get_condition(conditionIndex);
        for (int k = 0; k < condition.get_object_count(); ++k) {
            const std::string& type = condition.get_object(k);
            if (first_of_type(tuple, type))
                continue;
            // The first unbound type takes each candidate in turn; the same condition then
            // binds its next type or is tested.
            if (type == kDatabaseType) {
                // The database is its own single candidate, so its items are not scanned.
                tuple.add(database);
                const int rc = enumerate_tuples(database, result, conditionIndex, tuple);
                // Undone before the result is looked at, so a returned failure also leaves the
                // tuple as it came.
                tuple.remove(tuple.length() - 1);
                if (ov_err_is_error(rc))
                    return ov_err_pass(OV_HERE, nullptr);
                return OvErrC_ok;
            }
            for (int n = 0; n < database->get_item_count(); ++n) {
                OvDBObject* item = database->item_at(n);
                if (item->get_container_tag() != type ||
                    item->get_state() == OvDBObject::kStateDeleted)
                    continue;
                tuple.add(item);
                const int rc = enumerate_tuples(database, result, conditionIndex, tuple);
                tuple.remove(tuple.length() - 1);
                if (ov_err_is_error(rc))
                    return ov_err_pass(OV_HERE, nullptr);
            }
            // The calls above have already tested this condition for the candidates; going on
            // would test it with a type unbound.
            return OvErrC_ok;
        }

        // The loop above returns while a type is unbound, so first_of_type finds an object for
        // every name here. Deeper calls refill this same list, which is why the recursion waits
        // until compute_value is done with it.
        m_impl->m_objects.clear();
        for (int k = 0; k < condition.get_object_count(); ++k)
            m_impl->m_objects.add(first_of_type(tuple, condition.get_object(k)));
        std::string value;
        if (ov_err_is_error(compute_value(database, m_impl->m_objects, condition, value)))
            return ov_err_pass(OV_HERE, nullptr);
        // A tuple that fails is abandoned with every combination below it.
        if (condition.match(value, database) &&
            ov_err_is_error(enumerate_tuples(database, result, conditionIndex + 1, tuple)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvQueryRunner::fill_cells(OvDatabase* database, OvQueryResult& result)
{
    if (!database)
        return no_database(OV_HERE);
    ObjectList rowObjects(false);
    for (int r = 0; r < result.get_row_count(); ++r) {
        const OvQueryId& row = *result.get_row(r);
        rowObjects.clear();
        // An id the database does not find is passed over; a field that needs its type then fails
        // below.
        for (int i = 0; i < row.get_count(); ++i)
            if (OvDBObject* object = database->get_object(row.get_id(i)))
                rowObjects.add(object);
        // Counted on the result, since one date-range field of the query may stand as several
        // columns here.
        for (int c = 0; c < result.get_field_count(); ++c) {
            const OvQueryField& field = *result.get_field(c);
            m_impl->m_objects.clear();
            for (int k = 0; k < field.get_object_count(); ++k) {
                OvDBObject* object = first_of_type(rowObjects, field.get_object(k));
                if (!object)
                    return ov_err_message(
                        OvErrC_MissingObjectType, OV_HERE,
                        "Object type %s used in %s field is missing from the query.",
                        field.get_object(k).c_str(), field.get_title().c_str());
                m_impl->m_objects.add(object);
            }
            std::string value;
            if (ov_err_is_error(compute_value(database, m_impl->m_objects, field, value)))
                return ov_err_pass(OV_HERE, nullptr);
            result.add_cell(new OvQueryCell(value));
        }
    }
    return OvErrC_ok;
}

int OvQueryRunner::compute_value(OvDatabase* database, const ObjectList& objects,
                                 const OvQueryCond& item, std::string& value)
{
    // Comes before the field name is looked at, so the range and format belong to this item even
    // when the answer is OvErrC_okFailed and an override goes on to compute the value.
    if (ov_err_is_error(apply_qualifiers(item)))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string& field = item.get_field();
    // Tested ahead of the general check for an empty list, because here a missing object is an
    // error rather than an OvErrC_okFailed.
    if (field == OvQueryCondSpec::spec_field) {
        if (objects.length() == 0)
            return ov_err_message(OvErrC_MissingObjectType, OV_HERE,
                                  "Spec conditions need an Entry");
        const OvDBObject& object = *objects[0];
        // A null database takes the same path as an id without a specification.
        const OvObjectSpec* spec =
            database ? database->get_object_spec(object.get_spec_id()) : nullptr;
        if (spec) {
            value = spec->get_name();
            return OvErrC_ok;
        }
        // A deleted specification leaves its objects nameless, not the program stopped.
        value.clear();
        ov_err_message(OvErrC_ObjectIdNotFound, OV_HERE, "Could not find object spec for object %d",
                       object.get_id());
        return OvErrC_ok;
    }
    if (objects.length() == 0)
        return OvErrC_okFailed;
    const OvDBObject& object = *objects[0];
    if (field == OvQueryCondId::id_field) {
        value = ov_int_to_text(object.get_id());
        return OvErrC_ok;
    }
    if (field == kAllVariablesField) {
        // Appends, so it relies on being handed an empty text, as both callers in this class do.
        // The values a and b give "a b ", trailing blank included.
        for (int i = 0; i < object.get_variable_count(false); ++i) {
            value += object.get_variable(i, false)->get_value();
            value += kValueSeparator;
        }
        return OvErrC_ok;
    }
    const OvVariable* variable = object.find_variable(field, false);
    if (!variable)
        return OvErrC_okFailed;
    value = variable->get_value();
    return OvErrC_ok;
}

int OvQueryRunner::apply_qualifiers(const OvQueryCond& item)
{
    const std::string& start = item.get_qualifier(OvQueryCond::qualifier_start);
    const std::string& end = item.get_qualifier(OvQueryCond::qualifier_end);
    // Two references from date_of are held at once below. The second call may insert, but an
    // unordered_map keeps references to its elements valid when it grows.
    if (start.empty() || end.empty())
        m_dateRange.set_max();
    else
        m_dateRange = OvDateSlot(date_of(start), date_of(end));
    // Assigned even when empty, so the format of the item before does not carry over.
    m_format = item.get_qualifier(OvQueryCond::qualifier_format);
    return OvErrC_ok;
}

const OvDate& OvQueryRunner::date_of(const std::string& text)
{
    // Keyed by the text as written, so two spellings of one day make two entries. The returned
    // reference lasts until run clears the map.
    auto found = m_impl->m_dates.find(text);
    if (found == m_impl->m_dates.end())
        found = m_impl->m_dates.emplace(text, OvDate(text)).first;
    return found->second;
}

} // namespace Orvalin
