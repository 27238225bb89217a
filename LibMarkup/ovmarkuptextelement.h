#pragma once

#include "ovmarkupelement.h"

#include <string>

namespace Orvalin {

// A run of text in the base style; renderers escape it for their format.
class OvMarkupTextElement : public OvMarkupElement
{
public:
    explicit OvMarkupTextElement(const std::string& text = std::string(),
                                 bool preformatted = false);

    void print(FILE* file, int indent) const override;
    OvMarkupElement* clone() const override;
    bool equals(const OvMarkupElement& other) const override;

    // Style, text and the preformatted flag.
    bool operator==(const OvMarkupTextElement& other) const;

    void reset(bool useBaseStyle);

    const std::string& get_text() const { return m_text; }
    void set_text(const std::string& text) { m_text = text; }
    bool get_preformatted() const { return m_preformatted; }
    void set_preformatted(bool preformatted) { m_preformatted = preformatted; }

private:
    std::string m_text;
    bool m_preformatted = false;
};

} // namespace Orvalin
