#pragma once

#include "ovdateslot.h"
#include "ovptrarray.h"

#include <memory>
#include <string>

namespace Orvalin {

class OvDatabase;
class OvDBObject;
class OvQuery;
class OvQueryCond;
class OvQueryResult;

// Runs a query over a database into a result table: one column per field (a column per period
// for a date-range field), one row per combination of objects, one object per type the
// conditions name, that passes every condition in order, and one text cell per row and column.
// A type is bound by the first condition that names it; later conditions on it test the same
// object, conditions on different types form a join.
//
// Every value a condition tests and every cell shows comes from compute_value, which first
// reads the condition's or field's qualifiers through apply_qualifiers: the hooks through which
// a derived runner adds computed values. An override of compute_value calls this one first and
// passes its failures on; OvErrC_ok means the value is final, OvErrC_okFailed that the field
// name is none the base knows (or there is no object), so the override may compute its own from
// the first object, reading get_date_range and get_format.
class OvQueryRunner
{
public:
    using ObjectList = OvPtrArray<OvDBObject>;

    explicit OvQueryRunner(const OvQuery& query);
    OvQueryRunner(const OvQueryRunner& other) = delete;
    OvQueryRunner& operator=(const OvQueryRunner& other) = delete;
    virtual ~OvQueryRunner();

    // Empties the table, adds the columns, the rows and then their cells. A failure is passed
    // on at once and the table keeps what was added before it.
    int run(OvDatabase* database, OvQueryResult& result);
    // Appends one row per complete tuple from condition conditionIndex on; tuple (unowned) is
    // extended and restored.
    int enumerate_tuples(OvDatabase* database, OvQueryResult& result, int conditionIndex,
                         ObjectList& tuple);
    // One cell per row and column, row after row.
    int fill_cells(OvDatabase* database, OvQueryResult& result);

    // The value of the condition or field for the objects of its path (only the first is read
    // here): "ObjectSpec" its specification's name, "ID" its id, "*" every own variable's value
    // followed by a blank, any other name its own variable of that tag.
    virtual int compute_value(OvDatabase* database, const ObjectList& objects,
                              const OvQueryCond& item, std::string& value);
    // The period of the "Start" and "End" qualifiers (both at the maximum date unless both are
    // given) and the "Format" qualifier, for what is computed next.
    virtual int apply_qualifiers(const OvQueryCond& item);

    const OvQuery& get_query() const { return m_query; }
    const OvDateSlot& get_date_range() const { return m_dateRange; }
    const std::string& get_format() const { return m_format; }

protected:
    OvDateSlot m_dateRange;
    std::string m_format;

private:
    // The date a qualifier text stands for, read once per run: every row repeats the texts
    // of the period columns, and reading a date consults the zone rules.
    const OvDate& date_of(const std::string& text);

    const OvQuery& m_query;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
