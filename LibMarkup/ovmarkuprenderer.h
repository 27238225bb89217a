#pragma once

#include <cstdio>
#include <iosfwd>
#include <memory>

namespace Orvalin {

class OvErrDetails;
class OvMarkupElement;
class OvMarkupImage;
class OvMarkupPage;
class OvMarkupParagraph;
class OvMarkupTable;
class OvMarkupTextElement;

// Walks one report page in document order and calls a hook per construct; a concrete renderer
// overrides the hooks to write its format. The base hooks write nothing. A hook that fails stops
// the walk, and the failure comes back with the walk's locations added.
class OvMarkupRenderer
{
public:
    // The page is not owned and must outlive the renderer.
    explicit OvMarkupRenderer(const OvMarkupPage* page);
    OvMarkupRenderer(const OvMarkupRenderer& other);
    OvMarkupRenderer& operator=(const OvMarkupRenderer& other);
    virtual ~OvMarkupRenderer();

    virtual void print(FILE* file, int indent) const;

    virtual int begin_page(const OvMarkupPage& page, std::ostream& out);
    virtual int end_page(const OvMarkupPage& page, std::ostream& out);
    virtual int begin_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out);
    virtual int end_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out);
    virtual int render_text(const OvMarkupTextElement& text, std::ostream& out);
    virtual int render_table(const OvMarkupTable& table, std::ostream& out);
    virtual int render_image(const OvMarkupImage& image, std::ostream& out);
    // A whole page holding one paragraph: the error's message for the user.
    virtual int render_error(const OvErrDetails& error, std::ostream& out);

    // The renderer's own page; without one it raises OvErrC_NullPointer.
    int render(std::ostream& out);
    int render_page(const OvMarkupPage& page, std::ostream& out);
    int render_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out);
    // Text runs, images and tables; anything else, and a null element, renders nothing.
    int render_element(const OvMarkupElement* element, std::ostream& out);

    const OvMarkupPage* get_page() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Renders into the stream; a failure is left on the error service.
std::ostream& operator<<(std::ostream& out, OvMarkupRenderer& renderer);

} // namespace Orvalin
