#include "ovquerycondid.h"

#include <cstdlib>

namespace Orvalin {

namespace {

constexpr int kDecimalBase = 10;

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCondId::kName, &OvQueryCondId::create);

} // namespace

const std::string OvQueryCondId::id_field = "ID";

OvQueryCondId::OvQueryCondId(const std::string& objectText, int id,
                             const std::string& qualifierText)
    : OvQueryCondValue(objectText, id_field, qualifierText, id)
{
}

bool OvQueryCondId::match(const std::string& value, OvDatabase*) const
{
    // Compared as long, so that an id text beyond the range of int matches no id.
    return get_id() == kAnyId || std::strtol(value.c_str(), nullptr, kDecimalBase) == get_id();
}

} // namespace Orvalin
