#include "appfinance.h"
#include "ovqtapp.h"

int main(int argc, char** argv)
{
    int status = 0;
    {
        // The application object is destroyed before the toolkit's, which it refers to.
        Orvalin::OvQtApp qtApp(argc, argv);
        Orvalin::AppFinance app(argc, argv, &qtApp);
        status = Orvalin::ov_finance_run(app);
    }
    Orvalin::ov_finance_end_process(status);
}
