#pragma once

#include "ovmarkupelement.h"

#include <memory>
#include <string>

namespace Orvalin {

constexpr int kOvMarkupHeadingLevels = 7; // levels 1 to 7 are headings, any other a paragraph

// A paragraph or heading: runs of text (or any other element) in order, indented by a number of
// list levels. It owns its elements.
class OvMarkupParagraph : public OvMarkupElement
{
public:
    OvMarkupParagraph();
    // A paragraph holding one plain run of the text.
    OvMarkupParagraph(const std::string& text, int headerLevel, int indentLevel);
    OvMarkupParagraph(const OvMarkupParagraph& other);
    OvMarkupParagraph& operator=(const OvMarkupParagraph& other);
    ~OvMarkupParagraph() override;

    void print(FILE* file, int indent) const override;
    OvMarkupElement* clone() const override;
    bool equals(const OvMarkupElement& other) const override;

    // Style, both levels and every element in order.
    bool operator==(const OvMarkupParagraph& other) const;

    // Deletes the elements and sets both levels to 0; with the flag the style is the base style
    // again, without it the style stays.
    void reset(bool useBaseStyle);

    // The paragraph takes ownership.
    void add_element(OvMarkupElement* element);
    int get_element_count() const;
    // Raises OvErrC_ArrayBounds outside 0..count-1.
    OvMarkupElement* get_element(int index) const;

    int get_header_level() const;
    void set_header_level(int level);
    bool is_heading() const;
    int get_indent_level() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
