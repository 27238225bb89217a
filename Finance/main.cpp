#include "appfinance.h"
#include "ovqtapp.h"

int main(int argc, char** argv)
{
    // The application object is destroyed before the toolkit's, which it refers to.
    Orvalin::OvQtApp qtApp(argc, argv);
    Orvalin::AppFinance app(argc, argv, &qtApp);
    return Orvalin::ov_finance_run(app);
}
