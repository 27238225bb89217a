#pragma once

#include "ovdatabase.h"
#include "ovobjectspec.h"
#include "ovquery.h"

#include <string>

namespace Orvalin {

// The definitions a database holds, added as a file or a user adds them: a specification or a
// stored query with its text. Null when the database refuses it.

inline OvObjectSpec* ov_test_add_spec(OvDatabase& db, const std::string& name,
                                      const std::string& text)
{
    auto* spec = new OvObjectSpec(name);
    spec->set_text(text);
    return ov_err_is_error(db.add_object_spec(spec)) ? nullptr : spec;
}

inline OvQuery* ov_test_add_query(OvDatabase& db, const std::string& name, const std::string& text)
{
    OvQuery* query = db.create_query();
    query->set_name(name);
    query->set_text(text);
    return ov_err_is_error(db.add_query(query)) ? nullptr : query;
}

} // namespace Orvalin
