/*
 * Runs a GUI application object from start to loop end and prints each stage to standard output.
 * The run reaches start, which queues a file-open event and then enters the event loop, so the
 * request arrives while the loop is running. Opening the file yields a warning, and the event
 * filter installed on the toolkit application prints and answers message boxes as they are shown,
 * so nobody has to press a button.
 */
#include "ovapplicationqt.h"
#include "overrfunctions.h"
#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovparamvaluegroup.h"
#include "ovqtapp.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileOpenEvent>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <iostream>

using namespace Orvalin;

namespace {

// Writes the title and text of every dialog shown and answers it with OK.
class DialogRecorder : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box) {
            std::cout << "dialog " << box->windowTitle().toStdString() << ": "
                      << box->text().toStdString() << std::endl;
            // The click waits for the next pass of the event loop, since the box is still being
            // shown here; with the box as context, the timer is dropped if the box goes first.
            QTimer::singleShot(0, box, [box] {
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QLatin1String("OK"))
                        button->click();
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

// Its start posts the file-open request the desktop would send and runs the event loop; opening
// fails with a warning.
class GuiApp : public OvApplicationQt
{
public:
    GuiApp(int argc, char** argv, OvQtApp* qtApp)
        : OvApplicationQt(argc, argv, qtApp, "GuiApp", "Gui App", "gui", "1.0", "t-1", "1 Jan 2025",
                          "A GUI program.", "Example Works", "(c) 2025", "A. Writer", "",
                          "bugs@example.org", "example.org", "https://example.org")
    {
    }

    // The unflagged way of invoking it, without values.
    int add_parameters(OvParam*, OvParamCmdLine* cmdLine, OvParamFile* userFile,
                       OvParamFile* systemFile) override
    {
        const OvParamValueGroup group("", "Start the program", "");
        cmdLine->add_value_group(group);
        userFile->add_value_group(group);
        systemFile->add_value_group(group);
        return OvErrC_ok;
    }

    int start() override
    {
        std::cout << "start" << std::endl;
        // The event queue takes ownership of the event and deletes it after delivery, so it must
        // come from the heap.
        QCoreApplication::postEvent(get_qt_app(),
                                    new QFileOpenEvent(QStringLiteral("/docs/a&b.ovf")));
        const int loop = QCoreApplication::exec();
        std::cout << "loop " << loop << std::endl;
        return OvErrC_ok;
    }

    int open_file(const std::string& path) override
    {
        return ov_err_warning(OvErrC_FileOpen, OV_HERE, "Cannot open %s", path.c_str());
    }
};

} // namespace

int main(int argc, char** argv)
{
    OvQtApp qtApp(argc, argv);
    DialogRecorder recorder;
    qtApp.installEventFilter(&recorder);
    GuiApp app(argc, argv, &qtApp);
    const int rc = app.run();
    std::cout << "run " << rc << " windows " << QApplication::topLevelWidgets().size() << std::endl;
    // The exit status is 0 whatever rc holds; the outcome is told by the printed lines.
    return 0;
}
