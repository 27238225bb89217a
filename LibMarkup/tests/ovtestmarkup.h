#pragma once

#include "ovmarkupelement.h"
#include "ovmarkupsettings.h"
#include "ovtesterror.h"

#include <cstdio>
#include <string>

namespace Orvalin {

// A fresh error service and fresh markup settings for every test, since both are singletons.
class OvMarkupFixture : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        OvMarkupSettings::replace_instance(new OvMarkupSettings);
    }
    void TearDown() override
    {
        OvMarkupSettings::replace_instance(new OvMarkupSettings);
        OvErrorFixture::TearDown();
    }
};

// An element that counts its destructions, to see who deletes it.
struct OvCountedElement : OvMarkupElement {
    explicit OvCountedElement(int* deaths) : m_deaths(deaths) {}
    ~OvCountedElement() override { ++*m_deaths; }
    OvMarkupElement* clone() const override { return new OvCountedElement(*this); }
    int* m_deaths;
};

// What an older print dump writes.
template <class T> std::string ov_printed(const T& object, int indent)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    object.print(file, indent);
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

} // namespace Orvalin
