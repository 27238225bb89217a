/*
 * Supplies neutral defaults for a settings page: load and apply succeed without touching anything,
 * so a page overrides just the one it needs. It holds no values of its own, which is why
 * assignment copies nothing and comparison finds no difference.
 */
#include "ovsettingsformqt.h"

#include "ovdump.h"
#include "overrcodes.h"

namespace Orvalin {

OvSettingsFormQt::OvSettingsFormQt(QWidget* parent) : QWidget(parent) {}

// A QWidget can't be copied, so this makes a new widget.
OvSettingsFormQt::OvSettingsFormQt(const OvSettingsFormQt& other) : QWidget(other.parentWidget()) {}

OvSettingsFormQt::~OvSettingsFormQt() = default;

OvSettingsFormQt& OvSettingsFormQt::operator=(const OvSettingsFormQt& /*other*/)
{
    return *this;
}

bool OvSettingsFormQt::operator==(const OvSettingsFormQt& /*other*/) const
{
    return true;
}

void OvSettingsFormQt::reset(bool /*all*/) {}

std::ostream& OvSettingsFormQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvSettingsFormQt", out, indent);
    return dump.flush();
}

int OvSettingsFormQt::load()
{
    return OvErrC_ok;
}

int OvSettingsFormQt::apply()
{
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvSettingsFormQt& form)
{
    return form.dump(out, 0);
}

} // namespace Orvalin
