#include "ovapplication.h"
#include "ovhelp.h"
#include "ovsettingsqt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

using namespace Orvalin;

// Runs a settings dialog whose help page is the argument, presses Help and then Cancel, and
// ends the viewer so that it has taken every command: ov_test_settings_help <page>
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication toolkit(argc, argv);
    OvApplication app(argc, argv, "SettingsApp", "Settings App", "set", "1.0", "t-1", "1 Jan 2026",
                      "A program with settings.", "Example Works", "(c) 2026", "A. Writer", "", "",
                      "", "");
    if (argc < 2)
        return 2;
    int rc = 1;
    {
        OvSettingsQt settings;
        settings.set_help_page(argv[1]);
        auto* buttons = settings.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QTimer::singleShot(0, &settings, [buttons] {
            buttons->button(QDialogButtonBox::Help)->click();
            buttons->button(QDialogButtonBox::Cancel)->click();
        });
        rc = settings.run();
    }
    OvHelp::instance()->close_viewer();
    OvHelp::delete_instance();
    return rc;
}
