#include "financeresources.h"

#include <QtGlobal>

// Outside the namespace: the macro declares the resource file's own initialiser.
static void init_finance_qrc()
{
    Q_INIT_RESOURCE(finance);
}

namespace Orvalin {

void ov_finance_init_resources()
{
    static const bool registered = (init_finance_qrc(), true);
    (void)registered;
}

} // namespace Orvalin
