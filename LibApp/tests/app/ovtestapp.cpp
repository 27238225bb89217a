/*
 * Runs the test application as a program; an error gives exit status 1.
 */
#include "ovtestapp.h"

#include <QCoreApplication>

using namespace Orvalin;

int main(int argc, char** argv)
{
    QCoreApplication toolkit(argc, argv);
    OvTestApp app(argc, argv);
    return ov_err_is_error(app.run()) ? 1 : 0;
}
