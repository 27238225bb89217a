#pragma once

#include <ios>
#include <ostream>
#include <streambuf>
#include <string>

namespace Orvalin {

// An output stream into a string that the caller then uses where it lies: a large text, such as
// a whole database file, is built once and never copied. Its position is the text's length.
class OvStringStream : public std::ostream
{
public:
    OvStringStream() : std::ostream(nullptr) { rdbuf(&m_buffer); }
    OvStringStream(const OvStringStream&) = delete;
    OvStringStream& operator=(const OvStringStream&) = delete;

    std::string& text() { return m_buffer.m_text; }

private:
    struct Buffer : std::streambuf {
        std::string m_text;

        int_type overflow(int_type c) override
        {
            if (!traits_type::eq_int_type(c, traits_type::eof()))
                m_text.push_back(traits_type::to_char_type(c));
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* text, std::streamsize count) override
        {
            m_text.append(text, static_cast<size_t>(count));
            return count;
        }
        pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                         std::ios_base::openmode which) override
        {
            if (offset != 0 || dir != std::ios_base::cur || !(which & std::ios_base::out))
                return pos_type(off_type(-1));
            return pos_type(static_cast<off_type>(m_text.size()));
        }
    };

    Buffer m_buffer;
};

} // namespace Orvalin
