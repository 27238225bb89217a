#pragma once

#include "ovquerycond.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// An exact test: the value must equal the text byte for byte.
class OvQueryCondText : public OvQueryCond
{
public:
    explicit OvQueryCondText(const std::string& objectText = std::string(),
                             const std::string& field = std::string(),
                             const std::string& text = std::string(),
                             const std::string& qualifierText = std::string());
    OvQueryCondText(const OvQueryCondText& other);
    OvQueryCondText& operator=(const OvQueryCondText& other);
    ~OvQueryCondText() override;

    bool operator==(const OvQueryCondText& other) const;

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

std::ostream& operator<<(std::ostream& out, const OvQueryCondText& condition);

} // namespace Orvalin
