#pragma once

#include "ovtestfiles.h"
#include "ovtestfinancebuilder.h"

namespace Orvalin {

// The builder's finance database beside database files in a temporary directory (a file of the
// fixture's directory when a test creates one).
class FinanceFilesFixture : public FinanceBuilder<DatabaseFilesFixture>
{
};

} // namespace Orvalin
