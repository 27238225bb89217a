/*
 * Tests a value as a number against one of five comparisons, or lets everything pass. The setters
 * pick the comparison and store its bounds; match turns the text into a number and applies the one
 * chosen, with m_epsilon as the tolerance. These four members are the state kept beside the base's
 * description, and reset returns them to the setting that passes everything.
 */
#include "ovquerycondnum.h"

#include "ovdump.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCondNum::kName, &OvQueryCondNum::create);

// The shortest text that reads back as the same double, as the stored form has it.
std::string exact_text(double value)
{
    std::ostringstream out;
    ov_srl_insert(out, value);
    return out.str();
}

} // namespace

OvQueryCondNum::OvQueryCondNum(const std::string& objectText, const std::string& field,
                               const std::string& qualifierText, int conditionType, double minimum,
                               double maximum)
    : OvStored(objectText, field, qualifierText)
{
    // Must be false: the base constructor has already stored path, field and qualifiers, and a
    // full reset would clear them again. It comes before the assignments, which it would otherwise
    // overwrite, and gives m_epsilon its default.
    reset(false);
    m_conditionType = conditionType;
    m_minimum = minimum;
    m_maximum = maximum;
}

void OvQueryCondNum::reset(bool resetBase)
{
    if (resetBase)
        OvQueryCond::reset(true);
    m_conditionType = AnyValue;
    m_minimum = 0;
    m_maximum = 0;
    m_epsilon = kDefaultEpsilon;
    register_class();
}

bool OvQueryCondNum::match(const std::string& value, OvDatabase*) const
{
    // Each comparing test is written so that a not-a-number on either side fails it.
    const double v = ov_text_to_double(value);
    switch (m_conditionType) {
    case AtLeast:
        // With a minimum of 10 and an epsilon of 0.5, 9.6 passes and 9.4 does not. An empty text
        // reads as 0 and is tested as such.
        return v >= m_minimum - m_epsilon;
    case AtMost:
        return v <= m_maximum + m_epsilon;
    case Between:
        // Bounds are not swapped when given in descending order: with 10 and 5 and a small epsilon
        // nothing passes.
        return v >= m_minimum - m_epsilon && v <= m_maximum + m_epsilon;
    case Equal:
        return std::fabs(m_minimum - v) <= m_epsilon;
    case NotEqual:
        return !(std::fabs(m_minimum - v) < m_epsilon);
    default:
        return true;
    }
}

// One comparison is in force at a time, so chained setters do not add up:
// set_at_least(5).set_at_most(10) leaves AtMost, and the 5 is stored but not tested. A range needs
// set_between.
OvQueryCondNum& OvQueryCondNum::set_at_least(double minimum)
{
    m_minimum = minimum;
    m_conditionType = AtLeast;
    return *this;
}

OvQueryCondNum& OvQueryCondNum::set_at_most(double maximum)
{
    m_maximum = maximum;
    m_conditionType = AtMost;
    return *this;
}

OvQueryCondNum& OvQueryCondNum::set_between(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    m_conditionType = Between;
    return *this;
}

OvQueryCondNum& OvQueryCondNum::set_equal(double value)
{
    m_minimum = value;
    m_maximum = value;
    m_conditionType = Equal;
    return *this;
}

OvQueryCondNum& OvQueryCondNum::set_not_equal(double value)
{
    m_minimum = value;
    m_maximum = value;
    m_conditionType = NotEqual;
    return *this;
}

int OvQueryCondNum::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // The comparison is stored as its bare number, so renumbering the constants would change the
    // meaning of conditions already written.
    OvSrlValue<int> conditionType(m_conditionType);
    int rc = serialise_value(in, out, prefix, "conditionType", conditionType);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<double> minimum(m_minimum);
    rc = serialise_value(in, out, prefix, "minimum", minimum);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<double> maximum(m_maximum);
    rc = serialise_value(in, out, prefix, "maximum", maximum);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<double> epsilon(m_epsilon);
    rc = serialise_value(in, out, prefix, "epsilon", epsilon);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvQueryCond");
}

std::ostream& OvQueryCondNum::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_conditionType", std::to_string(m_conditionType));
    // The bounds avoid std::to_string, which keeps six decimals and would show 1e-9 as 0.000000.
    dump.entry("m_minimum", exact_text(m_minimum));
    dump.entry("m_maximum", exact_text(m_maximum));
    dump.entry("m_epsilon", exact_text(m_epsilon));
    dump_base(dump, indent);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCondNum& condition)
{
    condition.write(out);
    return out;
}

} // namespace Orvalin
