#include "ovapplication.h"
#include "ovhelp.h"

#include <QCoreApplication>

using namespace Orvalin;

// Shows the pages given after the namespace prefix, then ends the viewer so that it has taken
// every command: ov_test_help <prefix> <page>...
int main(int argc, char** argv)
{
    QCoreApplication toolkit(argc, argv);
    OvApplication app(argc, argv, "HelpApp", "Help App", "hlp", "1.0", "t-1", "1 Jan 2025",
                      "A program that shows help.", "Example Works", "(c) 2025", "A. Writer", "",
                      "help@example.org", "example.org", "https://example.org");
    if (argc < 2)
        return 2;
    OvHelp help;
    help.set_namespace_prefix(argv[1]);
    for (int i = 2; i < argc; ++i)
        help.show_help(argv[i]);
    help.close_viewer();
    return 0;
}
