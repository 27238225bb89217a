/*
 * Holds a picture as a name plus the style kept in its element part. Copying and comparing cover
 * both, and no picture data is loaded here.
 */
#include "ovmarkupimage.h"
#include "ovdump.h"

#include <ostream>

namespace Orvalin {

OvMarkupImage::OvMarkupImage(const std::string& imageName)
    : OvMarkupElement(true), m_imageName(imageName)
{
}

void OvMarkupImage::reset(bool useBaseStyle)
{
    // The flag goes to the element part even when it is false, whereas a paragraph then leaves its
    // style alone.
    OvMarkupElement::reset(useBaseStyle);
}

bool OvMarkupImage::operator==(const OvMarkupImage& other) const
{
    return OvMarkupElement::operator==(other) && m_imageName == other.m_imageName;
}

OvMarkupElement* OvMarkupImage::clone() const
{
    return new OvMarkupImage(*this);
}

bool OvMarkupImage::equals(const OvMarkupElement& other) const
{
    return same_class_and_equal(*this, other);
}

std::ostream& OvMarkupImage::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvMarkupImage", out, indent);
    dump.entry("m_imageName", m_imageName);
    // The element part has only the older print form, so the section stays empty.
    return dump.section("Base Class");
}

std::ostream& operator<<(std::ostream& out, const OvMarkupImage& image)
{
    return image.dump(out, 0);
}

} // namespace Orvalin
