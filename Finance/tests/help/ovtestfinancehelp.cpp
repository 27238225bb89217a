#include "financedb.h"
#include "financemainqt.h"
#include "ovapplication.h"
#include "ovhelp.h"

#include <QAction>
#include <QApplication>

#include <cstdlib>

using namespace Orvalin;

// Opens the main window without a file, chooses Help > Manual and ends the viewer, so that it
// has taken every command: ov_test_finance_help
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication toolkit(argc, argv);
    OvApplication app(argc, argv, "OrvalinFinance", "Orvalin Finance", FinanceDB::kExtension, "1.0",
                      "t-1", "1 Jan 2026", "Personal Finance", "Example Works", "(c) 2026",
                      "A. Writer", "", "", "", "");
    {
        FinanceDB db;
        FinanceMainQt window(&db);
        QAction* manual = window.findChild<QAction*>(QStringLiteral("actionManual"));
        if (!manual)
            return 2;
        manual->trigger();
    }
    OvHelp::instance()->close_viewer();
    OvHelp::delete_instance();
    return 0;
}
