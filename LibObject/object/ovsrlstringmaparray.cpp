/*
 * Turns a keyed list of strings into "key=value" texts and back, one element per call. Reading
 * hands the stream's whole text to add_element, which splits it and appends to the bound map, so
 * clear must come first for a fresh list. Writing looks the key up from the element's index.
 */
#include "ovsrlstringmaparray.h"
#include "overrfunctions.h"
#include "ovindent.h"

#include <istream>
#include <iterator>
#include <ostream>

namespace Orvalin {

OvSrlStringMapArray::OvSrlStringMapArray(OvStringMap& array, bool forceUnique)
    : m_array(&array), m_forceUnique(forceUnique)
{
}

void OvSrlStringMapArray::print(FILE* file, int indent) const
{
    print_title(file, indent, "OvSrlStringMapArray");
    fprintf(file, "%s ForceUnique %d\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str(),
            m_forceUnique ? 1 : 0);
    print_base(file, indent);
}

bool OvSrlStringMapArray::is_array() const
{
    return true;
}

int OvSrlStringMapArray::element_count() const
{
    return m_array->length();
}

int OvSrlStringMapArray::clear()
{
    m_array->clear();
    return OvErrC_ok;
}

// The whole text of the entry: a value holding a line feed keeps what follows it.
int OvSrlStringMapArray::read(std::istream& in)
{
    add_element(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    return OvErrC_ok;
}

int OvSrlStringMapArray::write(std::ostream& out, int index)
{
    if (index < 0 || index >= m_array->length())
        return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Array index %d out of bounds %d.", index,
                            m_array->length());
    const std::string* element = (*m_array)[index];
    // An element may stand under several keys; the first in key order names it.
    for (const auto& [key, value] : m_array->index()) {
        // Compares pointers, not texts, so two elements with equal strings still get their own
        // keys.
        if (value == element) {
            out << key;
            break;
        }
    }
    out << '=' << *element;
    return OvErrC_ok;
}

void OvSrlStringMapArray::add_element(const std::string& text)
{
    const size_t equals = text.find('=');
    // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". Without one, equals is
    // npos and substr takes the whole text as key.
    const std::string key = text.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    // The old entry must go before the add below, or remove would hit the new one.
    if (m_forceUnique && m_array->find(key))
        m_array->remove(key);
    m_array->add(new std::string(value), key);
}

} // namespace Orvalin
