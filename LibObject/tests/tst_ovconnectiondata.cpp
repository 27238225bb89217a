/*
 * Checks the signal links between OvObjects: connecting, sending, blocking, disconnecting, copying
 * and destroying either end. Listener callbacks append to a log held by the fixture, so the log's
 * content and order show who was called and when. The link count on the sender and the sender
 * count on the receiver are checked alongside, since both ends record a link and must be cut
 * together. The log belongs to the fixture and so outlives the listeners in the test bodies.
 */
#include "ovconnectiondata.h"
#include "ovobject.h"
#include "ovtesterror.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kPing = 1;
constexpr int kOther = 2;

// Records every call under its name; a failing listener answers an error instead.
class Listener : public OvObject
{
public:
    Listener(const std::string& name, std::vector<std::string>* log) : m_name(name), m_log(log) {}

    // Logs before it fails, so the log also shows the call that answered the error.
    int on_ping()
    {
        m_log->push_back(m_name + ":ping");
        return m_fails ? ov_err_error(OvErrC_Error, OV_HERE, "%s failed", m_name.c_str())
                       : OvErrC_ok;
    }
    int on_value(int value)
    {
        m_log->push_back(m_name + ":" + std::to_string(value));
        return OvErrC_ok;
    }
    int on_pointer(void* value)
    {
        m_log->push_back(m_name + (value ? ":pointer" : ":null"));
        return OvErrC_ok;
    }

    // The receiver calls connect and names the sender. The cast turns a Listener member pointer
    // into one of OvObject, which is valid to call only on a real Listener; here the target is
    // this object.
    void listen(OvObject* sender, int signal = kPing)
    {
        connect(sender, signal, static_cast<OvConnectionCallback>(&Listener::on_ping));
    }

    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_fails = false;
};

class ConnectionTest : public OvErrorFixture
{
protected:
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(ConnectionTest, ConnectingTwiceLeavesOneLink)
{
    OvObject sender;
    Listener receiver("r", &m_log);
    receiver.listen(&sender);
    receiver.listen(&sender);
    ASSERT_NE(nullptr, sender.get_connection_data());
    EXPECT_EQ(1, sender.get_connection_data()->link_count());
    EXPECT_EQ(1, receiver.get_connection_data()->sender_count());
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    EXPECT_EQ((std::vector<std::string>{"r:ping"}), m_log);
    // A null sender is accepted and answered with OvErrC_ok.
    EXPECT_EQ(OvErrC_ok, receiver.connect(nullptr, kPing,
                                          static_cast<OvConnectionCallback>(&Listener::on_ping)));
}

TEST_F(ConnectionTest, DisconnectingCutsBothSides)
{
    OvObject sender;
    Listener receiver("r", &m_log);
    receiver.listen(&sender, kPing);
    receiver.listen(&sender, kOther);
    // Links are counted per signal but senders per object: two signals from one sender make two
    // links and one sender.
    EXPECT_EQ(2, sender.get_connection_data()->link_count());
    EXPECT_EQ(1, receiver.get_connection_data()->sender_count());
    // One disconnect removes the links for both signals.
    EXPECT_EQ(OvErrC_ok, sender.disconnect(&receiver));
    EXPECT_EQ(0, sender.get_connection_data()->link_count());
    EXPECT_EQ(0, receiver.get_connection_data()->sender_count());

    receiver.listen(&sender);
    EXPECT_EQ(OvErrC_ok, receiver.disconnect(&sender)); // from the receiver's side too
    EXPECT_EQ(0, sender.get_connection_data()->link_count());
    EXPECT_EQ(0, receiver.get_connection_data()->sender_count());
    EXPECT_EQ(OvErrC_ok, OvObject().disconnect(&sender));
}

TEST_F(ConnectionTest, BlockedSenderCallsNothing)
{
    // The sender is blocked before anyone connects, which shows that the flag belongs to the
    // sender and not to a link.
    OvObject sender;
    Listener receiver("r", &m_log);
    sender.set_signals_blocked(true);
    receiver.listen(&sender);
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    EXPECT_TRUE(m_log.empty());
    sender.set_signals_blocked(false);
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    // One ping, not two: the send made while blocked was dropped and is not delivered later.
    EXPECT_EQ((std::vector<std::string>{"r:ping"}), m_log);
    // Neither a signal without listeners nor an object that was never connected makes a send fail.
    EXPECT_EQ(OvErrC_ok, sender.send_signal(99));
    EXPECT_EQ(1u, m_log.size());
    EXPECT_EQ(OvErrC_ok, OvObject().send_signal(kPing));
}

TEST_F(ConnectionTest, FailingReceiverStopsTheSend)
{
    // Has errors returned as codes, so that the result of the send can be compared; otherwise the
    // failure would be thrown.
    return_on_all();
    OvObject sender;
    Listener first("a", &m_log);
    Listener second("b", &m_log);
    Listener third("c", &m_log);
    second.m_fails = true;
    first.listen(&sender);
    second.listen(&sender);
    third.listen(&sender);
    EXPECT_EQ(300000 + OvErrC_Error, sender.send_signal(kPing));
    // Receivers are called in the order they connected, and the error of "b" keeps "c" from being
    // called.
    EXPECT_EQ((std::vector<std::string>{"a:ping", "b:ping"}), m_log);
    EXPECT_EQ("b failed", ov_err_get_details());
    // The details are still the listener's own text, while the trace also names the sending code
    // that passed the error up.
    EXPECT_NE(std::string::npos, ov_err_get_location().find("ovconnectiondata.cpp:"));
}

// Both links use the same signal number and differ only in the callback's parameter. The send
// without a value reaches neither, the send of 5 reaches on_value alone, and the pointer reaches
// on_pointer alone.
TEST_F(ConnectionTest, KindsAnswerOnlySendsOfTheirOwnKind)
{
    OvObject sender;
    Listener receiver("r", &m_log);
    receiver.connect(&sender, kPing, static_cast<OvConnectionCallbackA>(&Listener::on_value));
    receiver.connect(&sender, kPing, static_cast<OvConnectionCallbackB>(&Listener::on_pointer));
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing, 5));
    int target = 0;
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing, static_cast<void*>(&target)));
    EXPECT_EQ((std::vector<std::string>{"r:5", "r:pointer"}), m_log);
}

TEST_F(ConnectionTest, DestroyingEitherSideUnlinksTheOther)
{
    OvObject sender;
    auto receiver = std::make_unique<Listener>("r", &m_log);
    receiver->listen(&sender);
    // Had the sender kept its link, the send below would call a destroyed object.
    receiver.reset();
    EXPECT_EQ(0, sender.get_connection_data()->link_count());
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    EXPECT_TRUE(m_log.empty());

    Listener listener("l", &m_log);
    auto source = std::make_unique<OvObject>();
    listener.listen(source.get());
    auto* echo = new Listener("e", &m_log);
    echo->listen(&listener); // listener is also a sender
    // The listener is in the middle of a chain. Losing its source must drop that sender but leave
    // its own link to echo, so the counts become 0 and 1.
    source.reset();
    EXPECT_EQ(0, listener.get_connection_data()->sender_count());
    EXPECT_EQ(1, listener.get_connection_data()->link_count());
    delete echo;
    EXPECT_EQ(0, listener.get_connection_data()->link_count());
}

TEST_F(ConnectionTest, CopiesStartWithoutLinks)
{
    auto sender = std::make_unique<OvObject>();
    Listener receiver("r", &m_log);
    receiver.listen(sender.get());
    sender->set_signals_blocked(true);
    // The copy takes over the blocked flag but none of the links, and its connection data names
    // the copy as owner.
    OvObject copy(*sender);
    ASSERT_NE(nullptr, copy.get_connection_data());
    EXPECT_EQ(0, copy.get_connection_data()->link_count());
    EXPECT_EQ(0, copy.get_connection_data()->sender_count());
    EXPECT_TRUE(copy.get_connection_data()->get_signals_blocked());
    EXPECT_EQ(&copy, copy.get_connection_data()->get_owner());
    EXPECT_FALSE(copy == *sender); // each owns its own connection data

    // Assigning a connected receiver does not make the target a receiver too.
    Listener receiverCopy("c", &m_log);
    receiverCopy = receiver;
    EXPECT_EQ(0, receiverCopy.get_connection_data()->sender_count());
    sender.reset();
    EXPECT_EQ(0, receiver.get_connection_data()->sender_count());
    // The copy inherited the block, so it must be lifted first; otherwise the silence below would
    // not prove that the links are missing.
    copy.set_signals_blocked(false);
    EXPECT_EQ(OvErrC_ok, copy.send_signal(kPing));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ConnectionTest, ResetTellsThePeers)
{
    OvObject sender;
    {
        Listener receiver("r", &m_log);
        receiver.listen(&sender);
        sender.set_signals_blocked(true);
        // Reset lifts the block and cuts the links at both ends. The receiver is then destroyed at
        // the end of the block, so a leftover link would make the later send call a dead object.
        sender.get_connection_data()->reset();
        EXPECT_FALSE(sender.get_connection_data()->get_signals_blocked());
        EXPECT_EQ(0, receiver.get_connection_data()->sender_count());
    }
    EXPECT_EQ(OvErrC_ok, sender.send_signal(kPing));
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ConnectionTest, LinksCompareAndDump)
{
    OvObject target;
    const OvConnection link(&target, kPing, static_cast<OvConnectionCallback>(&Listener::on_ping));
    OvConnection same(link);
    EXPECT_TRUE(same == link);
    // The callback is taken from the other link, so the signal is the only difference between the
    // two.
    EXPECT_FALSE(OvConnection(&target, kOther, link.get_callback()) == link);
    same.reset();
    EXPECT_EQ(nullptr, same.get_target());
    // Reset clears the target and the callback but leaves the signal number as it was.
    EXPECT_EQ(kPing, same.get_signal());
    EXPECT_EQ(nullptr, same.get_callback());

    OvObject sender;
    Listener receiver("r", &m_log);
    receiver.listen(&sender);
    std::ostringstream out;
    sender.get_connection_data()->dump(out, 1);
    // The dump at level 1 starts four spaces in, and the link nested in it eight.
    EXPECT_EQ("    OvConnectionData\n     blockSignals: 0\n        OvConnection\n", out.str());
}
