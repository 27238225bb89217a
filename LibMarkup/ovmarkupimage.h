#pragma once

#include "ovmarkupelement.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A picture by name. A name beginning ":image" names one of the program's own resources.
class OvMarkupImage : public OvMarkupElement
{
public:
    explicit OvMarkupImage(const std::string& imageName = std::string());

    OvMarkupElement* clone() const override;
    bool equals(const OvMarkupElement& other) const override;
    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // Style and name.
    bool operator==(const OvMarkupImage& other) const;

    // The style only; the name stays.
    void reset(bool useBaseStyle);

    const std::string& get_image_name() const { return m_imageName; }

private:
    std::string m_imageName;
};

std::ostream& operator<<(std::ostream& out, const OvMarkupImage& image);

} // namespace Orvalin
