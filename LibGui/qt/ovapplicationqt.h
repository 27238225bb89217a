#pragma once

#include "ovapplication.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvQtApp;

// The GUI form of the application object: failures reach the user as the error dialog, a
// failure of start-up is shown there instead of being printed, and the desktop's file-open
// requests arrive at open_file.
class OvApplicationQt : public OvApplication
{
public:
    // qtApp must not be null; the object registers itself there as the receiver of file-open
    // requests.
    OvApplicationQt(int argc, char** argv, OvQtApp* qtApp, const std::string& application,
                    const std::string& title, const std::string& extension,
                    const std::string& release, const std::string& tag, const std::string& date,
                    const std::string& description, const std::string& company,
                    const std::string& copyright, const std::string& authors,
                    const std::string& logo, const std::string& email, const std::string& web,
                    const std::string& fullWeb);
    // The copy becomes the receiver of the file-open requests.
    OvApplicationQt(const OvApplicationQt& other);
    OvApplicationQt& operator=(const OvApplicationQt& other);
    ~OvApplicationQt() override;

    bool operator==(const OvApplicationQt& other) const;

    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int init_errors() override;
    // Shows a start-up failure in the error dialog, directly and without a handler pass, and
    // then answers it without calling the start hook.
    int run() override;
    virtual int open_file(const std::string& path) = 0;

    OvQtApp* get_qt_app() const { return m_qtApp; }

private:
    OvQtApp* m_qtApp;
};

std::ostream& operator<<(std::ostream& out, const OvApplicationQt& application);

} // namespace Orvalin
