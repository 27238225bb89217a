/*
 * Checks that OvTestSlotTrap turns Qt's warning about a slot without a matching signal into a test
 * failure, and that it lets other messages through. SaveForm provokes the warning or not by its
 * button's name: its slot fits a button called "save", not one called "store". For the last test,
 * record_message is installed beneath the trap and collects what reaches it in s_passedOn.
 */
#include "ovtestslottrap.h"

#include <QPushButton>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Orvalin;

namespace {

// A form as the interface compiler's set-up code makes it: named children, then its slots
// connected by name.
class SaveForm : public QWidget
{
    Q_OBJECT
public:
    explicit SaveForm(const char* buttonName)
    {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(buttonName));
        // Has to come after the button is made and named: Qt reads on_save_clicked as object name
        // and signal, and looks among the children present at this moment.
        QMetaObject::connectSlotsByName(this);
    }

    int m_saves = 0;

public slots:
    void on_save_clicked() { ++m_saves; }
};

// Outside any object because a Qt message handler is a plain function without a context argument
// of its own; a test clears it before use.
std::vector<QString> s_passedOn;

void record_message(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_passedOn.push_back(message);
}

} // namespace

TEST(TestSlotTrap, FailsWhenASlotFindsNoSignal)
{
    EXPECT_NONFATAL_FAILURE(
        {
            OvTestSlotTrap trap;
            SaveForm form("store");
        },
        "No matching signal for on_save_clicked()");
}

TEST(TestSlotTrap, LetsAFormWhoseSlotsAllConnectPass)
{
    OvTestSlotTrap trap;
    // A second trap on top of the first; being declared later, it is destroyed first.
    OvTestSlotTrap nested;
    SaveForm form("save");
    form.findChild<QPushButton*>()->click();
    EXPECT_EQ(form.m_saves, 1);
}

TEST(TestSlotTrap, PassesOtherMessagesOnAndPutsTheHandlerBackWhenGone)
{
    s_passedOn.clear();
    const QtMessageHandler before = qInstallMessageHandler(&record_message);
    {
        OvTestSlotTrap trap;
        qWarning("Some other warning");
        qInfo("Some information");
    }
    SaveForm form("store"); // no trap now: the warning is an ordinary one
    qInstallMessageHandler(before);
    // Two messages sent under the trap and the form's warning after it: the count is 3 only if the
    // trap passed the first two on and then gave way to record_message again.
    ASSERT_EQ(s_passedOn.size(), 3u);
    EXPECT_EQ(s_passedOn[0], QStringLiteral("Some other warning"));
    EXPECT_EQ(s_passedOn[1], QStringLiteral("Some information"));
    EXPECT_TRUE(s_passedOn[2].contains(QLatin1String("No matching signal")));
}

#include "tst_ovtestslottrap.moc"
