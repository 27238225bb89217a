#pragma once

#include "ovquerycond.h"
#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>

namespace Orvalin {

// A numeric comparison of the field's value, within a tolerance.
class OvQueryCondNum : public OvStored<OvQueryCondNum, OvQueryCond>
{
public:
    static constexpr const char* kName = "OvQueryCondNum";

    enum ConditionType {
        AnyValue = 0,
        AtLeast = 1,
        AtMost = 2,
        Between = 3,
        Equal = 4,
        NotEqual = 5,
    };
    // The tolerance of every comparison unless a stored condition carries another.
    static constexpr double kDefaultEpsilon = 1e-10;

    // Equal and NotEqual read only the minimum; a type outside the list accepts every value.
    explicit OvQueryCondNum(const std::string& objectText = std::string(),
                            const std::string& field = std::string(),
                            const std::string& qualifierText = std::string(),
                            int conditionType = AnyValue, double minimum = 0, double maximum = 0);

    // Equal: base part, type, bounds and tolerance.
    auto stored_members() const
    {
        return std::tie(m_maximum, m_minimum, m_conditionType, m_epsilon);
    }

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    // The value is read as a "C" number (ov_text_to_double). A value that is not a number passes
    // only the types that do not compare: NotEqual and those that accept every value.
    bool match(const std::string& value, OvDatabase* database) const override;

    void reset(bool resetBase);

    OvQueryCondNum& set_at_least(double minimum);
    OvQueryCondNum& set_at_most(double maximum);
    OvQueryCondNum& set_between(double minimum, double maximum);
    OvQueryCondNum& set_equal(double value);
    OvQueryCondNum& set_not_equal(double value);

    int get_condition_type() const { return m_conditionType; }
    double get_minimum() const { return m_minimum; }
    double get_maximum() const { return m_maximum; }
    double get_epsilon() const { return m_epsilon; }

private:
    int m_conditionType;
    double m_minimum;
    double m_maximum;
    double m_epsilon;
};

// Writes the condition's block of the text format.
std::ostream& operator<<(std::ostream& out, const OvQueryCondNum& condition);

} // namespace Orvalin
