#pragma once

#include "ovquerycond.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A regular-expression test: the whole value must match the pattern (the toolkit's syntax,
// case-sensitive).
class OvQueryCondRegex : public OvQueryCond
{
public:
    explicit OvQueryCondRegex(const std::string& objectText = std::string(),
                              const std::string& field = std::string(),
                              const std::string& pattern = std::string(),
                              const std::string& qualifierText = std::string());
    OvQueryCondRegex(const OvQueryCondRegex& other);
    OvQueryCondRegex& operator=(const OvQueryCondRegex& other);
    ~OvQueryCondRegex() override;

    bool operator==(const OvQueryCondRegex& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    bool match(const std::string& value, OvDatabase* database) const override;

    void reset(bool resetBase);

    static int create(OvObject** out, const OvObject* from);

    const std::string& get_text() const { return m_text; }

private:
    std::string m_text;
};

std::ostream& operator<<(std::ostream& out, const OvQueryCondRegex& condition);

} // namespace Orvalin
