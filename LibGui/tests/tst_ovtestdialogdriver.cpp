/*
 * Exercises OvTestDialogDriver with real modal Qt dialogs. Most tests arm the driver with a window
 * title, the button to press and, where needed, a text to enter. Arming has to come before the
 * dialog opens, because the static dialog functions return only once the dialog is closed. The
 * last test arms nothing and expects the dialog to be reported as a failure.
 */
#include "ovtestdialogdriver.h"

#include <gtest/gtest-spi.h>

#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace Orvalin;

TEST(TestDialogDriver, PressesAMessageBoxButtonByItsText)
{
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Save?"), {QStringLiteral("Discard")});
    const auto answer =
        QMessageBox::question(nullptr, QStringLiteral("Save?"), QStringLiteral("Keep the changes?"),
                              QMessageBox::Save | QMessageBox::Discard);
    EXPECT_EQ(answer, QMessageBox::Discard);
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].text, QStringLiteral("Keep the changes?"));
}

TEST(TestDialogDriver, TypesIntoATextInputDialog)
{
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Name"), {QStringLiteral("OK")}, QStringLiteral("Groceries"));
    bool ok = false;
    const QString text =
        QInputDialog::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Account name:"),
                              QLineEdit::Normal, QString(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, QStringLiteral("Groceries"));
}

TEST(TestDialogDriver, PicksAnItem)
{
    OvTestDialogDriver driver;
    // The dialog opens on entry 0, "Food", so getting "Rent" back shows that the driver changed
    // the selection and did not merely press OK.
    driver.arm(QStringLiteral("Budget"), {QStringLiteral("OK")}, QStringLiteral("Rent"));
    bool ok = false;
    const QString item = QInputDialog::getItem(
        nullptr, QStringLiteral("Budget"), QStringLiteral("Budget:"),
        {QStringLiteral("Food"), QStringLiteral("Rent"), QStringLiteral("Fun")}, 0, false, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(item, QStringLiteral("Rent"));
}

TEST(TestDialogDriver, ChoosesAFileInTheFileDialog)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("home.ovf"));
    // The file has to exist, since getOpenFileName accepts existing files only. The temporary
    // QFile closes at the end of the statement and leaves an empty file.
    QFile(file).open(QIODevice::WriteOnly);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Open"), {QStringLiteral("Open")}, file);
    // Qt's own dialog is made of widgets that code in this process can reach; a native one would
    // not be.
    const QString chosen =
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), dir.path(), QString(),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(chosen, file);
}

TEST(TestDialogDriver, FailsAndClosesADialogNobodyExpected)
{
    // The driver lives and dies inside the statement, so a failure it reports as late as its
    // destructor is caught too.
    EXPECT_NONFATAL_FAILURE(
        {
            OvTestDialogDriver driver;
            QMessageBox::warning(nullptr, QStringLiteral("Surprise"), QStringLiteral("Boo"));
        },
        "unexpected dialog: Surprise");
}
