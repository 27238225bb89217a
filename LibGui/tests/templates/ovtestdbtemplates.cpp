#include "ovdatabase.h"
#include "ovdbmanagerqt.h"
#include "overror.h"
#include "ovtestdbtools.h"
#include "ovtestdialogdriver.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>

using namespace Orvalin;

// The database window's choice of a template, from the directory this program lies in:
//   ov_test_db_templates choose|create <file> <answer>...
// choose runs choose_template, create runs create_file on the file. Each answer arms the dialog
// driver: "<title>|<input>|<press>|<press>...", an empty input typing nothing. Writes what came
// of it, one line each: "rc", "template" or "loaded" and "comment", "error" with the current
// error's message, "shown" for every item dialog (label, items joined by ";", current item),
// "seen" for every dialog answered (title, text), and "failed" when a dialog went unanswered.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication toolkit(argc, argv);
    if (argc < 3)
        return 2;
    OvError::instance()->set_action(OvErrAction_Return, kOvErrAllSeverities);
    const std::string mode = argv[1];
    const std::string file = argv[2];
    int rc = OvErrC_ok;
    std::vector<ItemListSpy::Shown> shown;
    std::vector<OvTestDialogDriver::Seen> seen;
    {
        OvTestDialogDriver driver;
        for (int i = 3; i < argc; ++i) {
            QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('|'));
            const QString title = parts.takeFirst();
            const QString input = parts.isEmpty() ? QString() : parts.takeFirst();
            driver.arm(title, parts, input.isEmpty() ? QString() : input);
        }
        ItemListSpy spy;
        OvDatabase db("TplApp");
        OvDBManagerQt window(&db);
        if (mode == "choose") {
            std::string templateFile;
            rc = window.choose_template(templateFile);
            std::cout << "template " << templateFile << "\n";
        } else {
            rc = window.create_file(file, true);
            std::cout << "loaded " << db.is_loaded() << "\n";
            if (db.is_loaded()) {
                std::cout << "comment " << db.get_comment() << "\n";
                db.close();
            }
        }
        shown = spy.m_shown;
        seen = driver.seen();
    }
    std::cout << "rc " << rc << "\n";
    if (OvError::instance()->has_error())
        std::cout << "error " << ov_err_get_message() << "\n";
    for (const ItemListSpy::Shown& dialog : shown)
        std::cout << "shown " << dialog.label.toStdString() << "|"
                  << dialog.items.join(QLatin1Char(';')).toStdString() << "|"
                  << dialog.current.toStdString() << "\n";
    for (const OvTestDialogDriver::Seen& dialog : seen)
        std::cout << "seen " << dialog.title.toStdString() << "|" << dialog.text.toStdString()
                  << "\n";
    if (::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed())
        std::cout << "failed\n";
    return 0;
}
