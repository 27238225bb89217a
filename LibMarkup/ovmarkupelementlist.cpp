/*
 * Implements whole copying, comparing and printing for the owning element list. Copying and
 * comparing go through the virtual clone() and equals(), so each element's own class decides what
 * belongs to its content. Null entries are allowed throughout: they are copied as null and skipped
 * in print.
 */
#include "ovmarkupelementlist_p.h"

namespace Orvalin {

OvMarkupElementList& OvMarkupElementList::operator=(const OvMarkupElementList& other)
{
    // Without this test, clear() would empty the very list that is about to be copied.
    if (this == &other)
        return *this;
    clear();
    for (int i = 0; i < other.length(); ++i) {
        const OvMarkupElement* element = other[i];
        add(element ? element->clone() : nullptr);
    }
    return *this;
}

bool OvMarkupElementList::operator==(const OvMarkupElementList& other) const
{
    if (length() != other.length())
        return false;
    for (int i = 0; i < length(); ++i) {
        const OvMarkupElement* mine = (*this)[i];
        const OvMarkupElement* theirs = other[i];
        if (!mine || !theirs) {
            // At least one of the two is null here, so the pointers are equal only if both are.
            if (mine != theirs)
                return false;
        } else if (!mine->equals(*theirs)) {
            return false;
        }
    }
    return true;
}

void OvMarkupElementList::print(FILE* file, int indent) const
{
    for (int i = 0; i < length(); ++i)
        if (const OvMarkupElement* element = (*this)[i])
            element->print(file, indent);
}

} // namespace Orvalin
