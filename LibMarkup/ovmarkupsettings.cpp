/*
 * Keeps two registries of named styles, one for element styles and one for whole pages, with a
 * pointer to the current style in each. Shared templates do the adding, selecting and printing for
 * both, and the apply methods copy the current style into a caller's object. The current pointers
 * refer to objects held by the registries, so code that empties or replaces a registry has to
 * choose them anew through select_first. Construction goes through reset, so a new object starts
 * with a default style current in both.
 */
#include "ovmarkupsettings.h"
#include "ovindent.h"
#include "ovmarkuppage.h"
#include "ovptrarrayindex.h"

namespace Orvalin {

const char* const kOvMarkupSystemDefault = "SystemDefault";

namespace {

// The first style of a registry, or none in an empty one.
template <class T> T* first_of(const OvPtrArrayIndex<T, std::string>& styles)
{
    return styles.length() > 0 ? styles[0] : nullptr;
}

template <class T>
int add_style(OvPtrArrayIndex<T, std::string>& styles, T* style, const std::string& name,
              const char* kind)
{
    if (!style)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No %s style to add as \"%s\".", kind,
                            name.c_str());
    // Adding leaves the current style as it is; the new one has to be selected by name.
    styles.add(style, name);
    return OvErrC_ok;
}

// The last parameter refers to the Impl's own pointer, so the choice takes effect here. In a fresh
// registry "SystemDefault" returns OvErrC_ok, while an unknown name returns 10 and makes style 0
// current, giving up any earlier choice.
template <class T>
int select_style(const OvPtrArrayIndex<T, std::string>& styles, const std::string& name,
                 T*& current)
{
    if (T* style = styles.find(name)) {
        current = style;
        return OvErrC_ok;
    }
    current = first_of(styles);
    return kOvMarkupStyleNotFound;
}

template <class T>
void print_styles(const OvPtrArrayIndex<T, std::string>& styles, const T* current, const char* kind,
                  FILE* file, int indent)
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    for (int i = 0; i < styles.length(); ++i) {
        fprintf(file, "%s %s %d\n", prefix.c_str(), kind, i);
        styles[i]->print(file, indent + 1);
    }
    fprintf(file, "%s Current %s\n", prefix.c_str(), kind);
    // The current style is printed a second time in full, since the list above does not mark it.
    if (current)
        current->print(file, indent + 1);
}

} // namespace

struct OvMarkupSettings::Impl {
    OvPtrArrayIndex<OvMarkupElement, std::string> m_baseStyles{true};
    OvMarkupElement* m_currentBaseStyle = nullptr;
    OvPtrArrayIndex<OvMarkupPage, std::string> m_pageStyles{true};
    OvMarkupPage* m_currentPageStyle = nullptr;

    // After the registries were filled anew, their first styles are current.
    void select_first()
    {
        m_currentBaseStyle = first_of(m_baseStyles);
        m_currentPageStyle = first_of(m_pageStyles);
    }
};

OvMarkupSettings::OvMarkupSettings() : m_impl(std::make_unique<Impl>())
{
    reset();
}

OvMarkupSettings::OvMarkupSettings(const OvMarkupSettings& other)
    : OvSingleton<OvMarkupSettings>(other), m_impl(std::make_unique<Impl>())
{
    *this = other;
}

OvMarkupSettings& OvMarkupSettings::operator=(const OvMarkupSettings& other)
{
    if (this != &other) {
        m_impl->m_baseStyles = other.m_impl->m_baseStyles;
        m_impl->m_pageStyles = other.m_impl->m_pageStyles;
        // The current pointers still refer to styles of the replaced registries until this call.
        m_impl->select_first();
    }
    return *this;
}

OvMarkupSettings::~OvMarkupSettings() = default;

void OvMarkupSettings::reset()
{
    m_impl->m_baseStyles.clear();
    m_impl->m_pageStyles.clear();
    // The flag is false because a style made with the base style would copy the current one, which
    // is just being replaced. The current pointers are not valid again until select_first has run.
    m_impl->m_baseStyles.add(new OvMarkupElement(false), kOvMarkupSystemDefault);
    m_impl->m_pageStyles.add(new OvMarkupPage(false), kOvMarkupSystemDefault);
    m_impl->select_first();
}

bool OvMarkupSettings::operator==(const OvMarkupSettings& other) const
{
    const auto& bases = m_impl->m_baseStyles;
    const auto& otherBases = other.m_impl->m_baseStyles;
    const auto& pages = m_impl->m_pageStyles;
    const auto& otherPages = other.m_impl->m_pageStyles;
    if (bases.length() != otherBases.length() || pages.length() != otherPages.length())
        return false;
    // Styles are compared by position, and their names are not looked at. For the pages below, ==
    // covers title and elements but not the page's own style.
    for (int i = 0; i < bases.length(); ++i)
        if (!(*bases[i] == *otherBases[i]))
            return false;
    for (int i = 0; i < pages.length(); ++i)
        if (!(*pages[i] == *otherPages[i]))
            return false;
    return true;
}

int OvMarkupSettings::add_base_style(OvMarkupElement* style, const std::string& name)
{
    return add_style(m_impl->m_baseStyles, style, name, "base");
}

int OvMarkupSettings::add_page_style(OvMarkupPage* style, const std::string& name)
{
    return add_style(m_impl->m_pageStyles, style, name, "page");
}

int OvMarkupSettings::select_base_style(const std::string& name)
{
    return select_style(m_impl->m_baseStyles, name, m_impl->m_currentBaseStyle);
}

int OvMarkupSettings::select_page_style(const std::string& name)
{
    return select_style(m_impl->m_pageStyles, name, m_impl->m_currentPageStyle);
}

const OvMarkupElement* OvMarkupSettings::get_base_style() const
{
    return m_impl->m_currentBaseStyle;
}

const OvMarkupPage* OvMarkupSettings::get_page_style() const
{
    return m_impl->m_currentPageStyle;
}

int OvMarkupSettings::get_base_style_count() const
{
    return m_impl->m_baseStyles.length();
}

int OvMarkupSettings::get_page_style_count() const
{
    return m_impl->m_pageStyles.length();
}

void OvMarkupSettings::apply_base_style(OvMarkupElement& element) const
{
    // The qualified assignment copies the element part alone, so the text of a paragraph or the
    // rows of a table stay.
    if (m_impl->m_currentBaseStyle)
        element.OvMarkupElement::operator=(*m_impl->m_currentBaseStyle);
}

void OvMarkupSettings::apply_page_style(OvMarkupPage& page) const
{
    // This is the page's own assignment, which copies title and elements and leaves the style of
    // the page alone.
    if (m_impl->m_currentPageStyle)
        page = *m_impl->m_currentPageStyle;
}

void OvMarkupSettings::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvMarkupSettings Object:\n", prefix.c_str());
    print_styles(m_impl->m_baseStyles, m_impl->m_currentBaseStyle, "Base", file, indent);
    print_styles(m_impl->m_pageStyles, m_impl->m_currentPageStyle, "Page", file, indent);
}

} // namespace Orvalin
