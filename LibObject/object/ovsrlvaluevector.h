/*
 * Binds a vector of values held elsewhere to the entry reader and writer: read takes one entry's
 * text and appends at most one element, write puts out the one element at the given index. Reading
 * adds to what is there, so old elements stay until clear is called. Only the vector's address is
 * kept, so the vector must outlive the binding.
 */
#pragma once

#include "overrfunctions.h"
#include "ovsrlvalue.h"

#include <vector>

namespace Orvalin {

// The binding of a vector of values: one entry per element, in order.
template <class T> class OvSrlValueVector : public OvSrl
{
public:
    explicit OvSrlValueVector(std::vector<T>& vector) : m_vector(&vector) {}

    void print(FILE* file, int indent) const override
    {
        print_title(file, indent, "OvSrlValueVector");
        print_base(file, indent);
    }

    bool is_array() const override { return true; }
    int element_count() const override { return static_cast<int>(m_vector->size()); }

    int clear() override
    {
        m_vector->clear();
        return OvErrC_ok;
    }

    // An element whose text holds no value (an empty one, say) is skipped.
    int read(std::istream& in) override
    {
        T value{};
        const int rc = ov_srl_extract(in, value);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // OvErrC_okEndOfFile is no error and gets past the check above; pushing then would add a
        // T{} that the text never held.
        if (rc == OvErrC_ok)
            m_vector->push_back(value);
        return OvErrC_ok;
    }

    int write(std::ostream& out, int index) override
    {
        // With two elements, 0 and 1 pass and 2 is refused; a negative index must stop here,
        // before the cast to size_t makes it huge.
        if (index < 0 || index >= element_count())
            return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Index %d out of range %d", index,
                                element_count());
        const T& value = (*m_vector)[static_cast<size_t>(index)];
        if (ov_err_is_error(ov_srl_writable(value)))
            return ov_err_pass(OV_HERE, nullptr);
        ov_srl_insert(out, value);
        return OvErrC_ok;
    }

private:
    std::vector<T>* m_vector;
};

} // namespace Orvalin
