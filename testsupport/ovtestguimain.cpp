#include "ovqtapp.h"
#include "ovtestmain.h"

// GUI tests get the program's own toolkit application object, which OvApplicationQt needs: a
// process holds only one.
int main(int argc, char** argv)
{
    return Orvalin::ov_test_main<Orvalin::OvQtApp>(argc, argv);
}
