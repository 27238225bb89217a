#pragma once

#include <cstdio>
#include <string>
#include <typeinfo>

namespace Orvalin {

// The base of every report element: the style that renderers turn into markup. An element made
// with the base style starts as a copy of the markup settings' current base style.
class OvMarkupElement
{
public:
    explicit OvMarkupElement(bool useBaseStyle = true);
    OvMarkupElement(const OvMarkupElement& other) = default;
    // Copies the five style fields.
    OvMarkupElement& operator=(const OvMarkupElement& other) = default;
    virtual ~OvMarkupElement();

    virtual void print(FILE* file, int indent) const;
    // A whole copy of the element, of its own class; the caller owns it.
    virtual OvMarkupElement* clone() const;
    // Same class and equal in everything the class holds, not only in style.
    virtual bool equals(const OvMarkupElement& other) const;

    // The style fields only.
    bool operator==(const OvMarkupElement& other) const;
    bool operator!=(const OvMarkupElement& other) const { return !(*this == other); }

    void reset(bool useBaseStyle);

    const std::string& get_foreground() const { return m_foreground; }
    void set_foreground(const std::string& colour) { m_foreground = colour; }
    const std::string& get_background() const { return m_background; }
    void set_background(const std::string& colour) { m_background = colour; }
    bool get_bold() const { return m_bold; }
    void set_bold(bool bold) { m_bold = bold; }
    bool get_italics() const { return m_italics; }
    void set_italics(bool italics) { m_italics = italics; }
    const std::string& get_link() const { return m_link; }
    void set_link(const std::string& link) { m_link = link; }

protected:
    // The equality test of a derived class T: the other element is a T and T's operator== holds.
    template <class T> static bool same_class_and_equal(const T& self, const OvMarkupElement& other)
    {
        return typeid(other) == typeid(self) && self == static_cast<const T&>(other);
    }

private:
    std::string m_foreground;
    std::string m_background;
    bool m_bold = false;
    bool m_italics = false;
    std::string m_link;
};

} // namespace Orvalin
