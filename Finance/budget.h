#pragma once

#include "namedrecord.h"

namespace Orvalin {

// A heading under which income and spending are counted, which transactions name by its id;
// kept in the finance database's container "B".
class Budget : public NamedRecord<Budget>
{
public:
    static constexpr const char* kName = "Budget";
};

} // namespace Orvalin
