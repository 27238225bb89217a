#pragma once

#include "ovmarkupelement.h"

#include <memory>
#include <string>

namespace Orvalin {

// A report document: a title and elements (normally paragraphs, tables and images) in order. The
// page owns its elements. Its own style is that of the document body.
class OvMarkupPage : public OvMarkupElement
{
public:
    explicit OvMarkupPage(bool useBaseStyle = true);
    // A page in the base style holding what the other page holds.
    OvMarkupPage(const OvMarkupPage& other);
    // Copies the title and whole copies of the elements; the page keeps its own style.
    OvMarkupPage& operator=(const OvMarkupPage& other);
    ~OvMarkupPage() override;

    void print(FILE* file, int indent) const override;
    OvMarkupElement* clone() const override;
    bool equals(const OvMarkupElement& other) const override;

    // Equal titles and every element equal in order; the page's own style is not compared.
    bool operator==(const OvMarkupPage& other) const;

    // Empties the page; with resetStyle its style is the base style again, and with
    // usePageStyle it then takes the title and elements of the current page style.
    void reset(bool usePageStyle, bool resetStyle);

    const std::string& get_title() const;
    void set_title(const std::string& title);

    // The page takes ownership.
    void add_element(OvMarkupElement* element);
    // A negative index inserts at the front, one at or past the end appends.
    void insert_element(int index, OvMarkupElement* element);
    // One plain paragraph per line of the text.
    int add_text(const std::string& text);

    int get_element_count() const;
    // Raises OvErrC_ArrayBounds outside 0..count-1.
    OvMarkupElement* get_element(int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
