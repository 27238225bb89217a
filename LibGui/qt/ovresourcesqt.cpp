#include "ovresourcesqt.h"

#include <QtGlobal>

// The generated registration function is a global one, so it is named outside the namespace.
static void init_icons()
{
    Q_INIT_RESOURCE(ovicons);
}

namespace Orvalin {

void ov_init_gui_resources()
{
    static const bool registered = (init_icons(), true);
    (void)registered;
}

} // namespace Orvalin
