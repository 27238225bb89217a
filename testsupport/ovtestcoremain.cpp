#include "ovtestmain.h"

#include <QCoreApplication>

// The tests of a library that links no widgets run without a GUI application.
int main(int argc, char** argv)
{
    return Orvalin::ov_test_main<QCoreApplication>(argc, argv);
}
