#pragma once

#include "namedrecord.h"

namespace Orvalin {

// A place where money is held, which transactions name by its id; kept in the finance
// database's container "A".
class Account : public NamedRecord<Account>
{
public:
    static constexpr const char* kName = "Account";
};

} // namespace Orvalin
