/*
 * Runs the tests with a widgets application alive around them.
 */
#include "ovtestmain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return Orvalin::ov_test_main<QApplication>(argc, argv);
}
