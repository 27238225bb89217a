#pragma once

#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovobject.h"
#include "ovptrarray.h"
#include "ovsrl.h"

#include <istream>
#include <ostream>

namespace Orvalin {

// The binding of an array of objects: one object entry per element, each read back as the class
// its block names, so derived elements come back as themselves.
template <class T> class OvSrlObjectArray : public OvSrl
{
public:
    explicit OvSrlObjectArray(OvPtrArray<T>& array) : m_array(&array) {}

    void print(FILE* file, int indent) const override
    {
        print_title(file, indent, "OvSrlObjectArray");
        print_base(file, indent);
    }

    bool is_array() const override { return true; }
    int element_count() const override { return m_array->length(); }

    int clear() override
    {
        m_array->clear();
        return OvErrC_ok;
    }

    int read(std::istream& in) override
    {
        return read_element(
            [&in](OvObject** object) { return OvObject::create_from_stream(in, object); });
    }

    int read_from_text(std::string_view text) override
    {
        OvSrlText in(text);
        return read_element(
            [&in](OvObject** object) { return OvObject::read_object(in, object, nullptr); });
    }

    int write(std::ostream& out, int index) override
    {
        if (index < 0 || index >= m_array->length())
            return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Array index %d out of bounds %d",
                                index, m_array->length());
        if (ov_err_is_error((*m_array)[index]->write(out)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

private:
    // Reads one element with read, which creates the object of the class its block names.
    template <class Read> int read_element(Read read)
    {
        OvObject* object = nullptr;
        int rc = OvErrC_ok;
        try {
            rc = read(&object);
        } catch (OvErrDetails& e) {
            delete object; // ours from the moment it was created, also when its read failed
            ov_err_rethrow(e, OV_HERE);
        }
        if (ov_err_is_error(rc)) {
            delete object;
            return ov_err_pass(OV_HERE, nullptr);
        }
        if (!object)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "Object read failed.");
        T* element = dynamic_cast<T*>(object);
        if (!element) {
            delete object;
            return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Object read failed.");
        }
        m_array->add(element);
        return OvErrC_ok;
    }

    OvPtrArray<T>* m_array;
};

} // namespace Orvalin
