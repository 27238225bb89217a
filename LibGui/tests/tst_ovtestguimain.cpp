#include "ovqtapp.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace Orvalin;

// OvApplicationQt needs the program's own toolkit application object, and a process holds one.
TEST(TestGuiMain, MakesTheProgramsOwnApplicationObjectWithCNumbersAndTimes)
{
    EXPECT_NE(dynamic_cast<OvQtApp*>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(std::string(setlocale(LC_NUMERIC, nullptr)), "C");
    EXPECT_EQ(std::string(setlocale(LC_TIME, nullptr)), "C");
}
