#pragma once

#include "ovmarkupelement.h"
#include "ovptrarray.h"

#include <cstdio>

namespace Orvalin {

// The owning element list of pages and paragraphs. Unlike a plain managed pointer array, its
// copies are whole copies of each element (a copied page keeps its texts, tables and images), and
// it compares elements by their whole content.
class OvMarkupElementList : public OvPtrArray<OvMarkupElement>
{
public:
    OvMarkupElementList() : OvPtrArray<OvMarkupElement>(true) {}
    OvMarkupElementList(const OvMarkupElementList& other) : OvPtrArray<OvMarkupElement>(true)
    {
        *this = other;
    }
    OvMarkupElementList& operator=(const OvMarkupElementList& other);

    bool operator==(const OvMarkupElementList& other) const;

    // Each element's print at the indent; empty entries print nothing.
    void print(FILE* file, int indent) const;
};

} // namespace Orvalin
