#pragma once

#include "ovptrarray.h"

#include <string>

namespace Orvalin {

class OvDatabase;
class OvDBObject;
class OvObjectSpec;

// One kind of child offered when children are pasted or created under a parent: the
// specification the child takes (empty when pasted objects keep their own) and the member tag
// under which the parent holds it.
struct OvChildChoice {
    std::string m_specName;
    std::string m_memberTag;
};

// One choice per specification that an array child definition of the parent's specification
// names, directly or by inheritance (base-only and defunct ones left out), in the order of the
// definitions; none for a parent without specification.
void ov_child_choices(const OvDatabase& db, const OvDBObject* parent,
                      OvPtrArray<OvChildChoice>& choices);

// The user's choice: one is taken without asking, several are offered in a list whose entries
// are the member tags, with the specification in parentheses where a neighbouring choice has
// the same tag. None shows noChoiceText as the "Create Child" warning. False when nothing was
// chosen, also when the user cancelled.
bool ov_choose_child(const OvPtrArray<OvChildChoice>& choices, const std::string& noChoiceText,
                     std::string* memberTag, std::string* specName);

// The warning for a parent whose specification allows none of the children offered: "This
// object type (<spec> object spec) does not allow children" and the ending given.
std::string ov_no_children_text(const OvObjectSpec* parentSpec, const std::string& ending);

} // namespace Orvalin
