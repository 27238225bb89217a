#include "ovsrl.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovsrlvalue.h"

#include <istream>
#include <iterator>

namespace Orvalin {

OvSrl::~OvSrl() = default;

void OvSrl::print(FILE* file, int indent) const
{
    print_title(file, indent, "OvSrl");
}

bool OvSrl::is_array() const
{
    return false;
}

int OvSrl::element_count() const
{
    return 1;
}

int OvSrl::clear()
{
    return OvErrC_ok;
}

int OvSrl::read(std::istream&)
{
    return OvErrC_ok;
}

int OvSrl::write(std::ostream&, int)
{
    return OvErrC_ok;
}

void OvSrl::print_title(FILE* file, int indent, const char* className)
{
    fprintf(file, "%s%s Object:\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str(), className);
}

void OvSrl::print_base(FILE* file, int indent) const
{
    fprintf(file, "%s Base Class\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str());
    OvSrl::print(file, indent + 1);
}

int ov_srl_out_of_range(std::istream& in)
{
    in.clear();
    in.seekg(0);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ov_err_error(OvErrC_FileLineInvalid, OV_HERE, "The number %s is out of range.",
                        text.c_str());
}

} // namespace Orvalin
