#pragma once

#include <QApplication>

namespace Orvalin {

class OvApplicationQt;

// The program's toolkit application object: constructed first by the entry point, it passes the
// desktop's file-open requests to the application object.
class OvQtApp : public QApplication
{
public:
    // argc must live as long as the application object: the toolkit keeps a reference to it.
    OvQtApp(int& argc, char** argv);
    ~OvQtApp() override;

    // A later call replaces the earlier receiver.
    void set_application(OvApplicationQt* app) { m_app = app; }

    bool event(QEvent* event) override;
    // Delivers every event of the program: a command or any other handler that runs out of
    // memory fails with "The system has run out of memory.", shown as any command's failure,
    // and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    OvApplicationQt* m_app = nullptr;
};

} // namespace Orvalin
