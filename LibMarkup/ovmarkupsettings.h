#pragma once

#include "ovsingleton.h"

#include <cstdio>
#include <memory>
#include <string>

namespace Orvalin {

class OvMarkupElement;
class OvMarkupPage;

// The name of the empty base style and page style that a fresh registry starts with.
extern const char* const kOvMarkupSystemDefault;

// The answer of a select whose name leads to no style; the registry's first style was taken.
constexpr int kOvMarkupStyleNotFound = 10;

// The style registry of report documents: named base styles (the style of an element) and named
// page styles (whole pages), one of each current. Elements made with the base style copy the
// current base style; a page reset with the page style takes the current page style's content.
class OvMarkupSettings : public OvSingleton<OvMarkupSettings>
{
public:
    OvMarkupSettings();
    // Copies both registries; the first style of each is current in the copy.
    OvMarkupSettings(const OvMarkupSettings& other);
    OvMarkupSettings& operator=(const OvMarkupSettings& other);
    ~OvMarkupSettings() override;

    virtual void print(FILE* file, int indent) const;

    // The styles in order; which ones are current is not compared.
    bool operator==(const OvMarkupSettings& other) const;

    // Only the two empty "SystemDefault" styles, both current.
    void reset();

    // The settings take ownership. A name already present then leads to the new style; the old
    // one stays listed. A null style raises OvErrC_NullPointer.
    int add_base_style(OvMarkupElement* style, const std::string& name);
    int add_page_style(OvMarkupPage* style, const std::string& name);

    // 0 when the name leads to a style, which becomes current; otherwise the registry's first
    // style becomes current and the answer is kOvMarkupStyleNotFound.
    int select_base_style(const std::string& name);
    int select_page_style(const std::string& name);

    const OvMarkupElement* get_base_style() const;
    const OvMarkupPage* get_page_style() const;
    int get_base_style_count() const;
    int get_page_style_count() const;

    // Copies the current base style's five fields into the element.
    void apply_base_style(OvMarkupElement& element) const;
    // Gives the page the current page style's title and elements.
    void apply_page_style(OvMarkupPage& page) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
