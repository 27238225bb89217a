/*
 * Checks which key events a filter keeps back while a dialog is still waiting for the focus, and
 * in which order it sends them on once the dialog has it. The fixture hands made-up xcb key events
 * straight to the filter and notes in m_sent what the filter sends, so no X server takes part. A
 * filter has to exist before give() is called, and whether the dialog gets the focus before or
 * after hold() decides if there is anything to hold.
 */
#include "ovheldkeysqt.h"

#include <QApplication>
#include <QDialog>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Orvalin;

namespace {

const QByteArray kXcbEvent("xcb_generic_event_t");
// The X protocol sets this top bit in the type of an event that a client sent. A key press, type
// 2, comes back as 0x82, which is how the tests play a sent key returning.
constexpr std::uint8_t kSentByClient = 0x80;
constexpr xcb_window_t kBehind = 7; // the window the X server gave the keys to

struct Key {
    std::uint8_t type;
    std::uint8_t code;
    std::uint32_t window;
    bool operator==(const Key& other) const
    {
        return type == other.type && code == other.code && window == other.window;
    }
};

void PrintTo(const Key& key, std::ostream* out)
{
    *out << int(key.type) << "/" << int(key.code) << "@" << key.window;
}

// A dialog on its way to the screen in front of the window that has the focus; what the held
// keys send is kept in place of the X server.
class HeldKeys : public ::testing::Test
{
protected:
    void hold()
    {
        // The callback takes the place of the real sending. The window it is given must match the
        // one written into the event, so m_sent also shows that a key was readdressed from kBehind
        // to the dialog.
        m_held = std::make_unique<OvHeldKeysQt>(
            &m_dialog, [this](const xcb_key_press_event_t& key, std::uint32_t window) {
                EXPECT_EQ(window, key.event);
                m_sent.push_back({key.response_type, key.detail, key.event});
            });
    }

    // Whether the filter kept the event from the toolkit.
    bool give(std::uint8_t type, std::uint8_t code, xcb_window_t window = kBehind)
    {
        xcb_key_press_event_t event{};
        event.response_type = type;
        event.detail = code;
        event.event = window;
        long result = 0;
        return m_held->nativeEventFilter(kXcbEvent, &event, &result);
    }

    void focus_dialog()
    {
        m_dialog.show();
        m_dialog.activateWindow();
        constexpr int kMaxRounds = 1000; // no focus fails, not hangs
        for (int round = 0; round < kMaxRounds && !m_dialog.isActiveWindow(); ++round)
            QCoreApplication::processEvents();
        // A failed ASSERT only leaves this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(m_dialog.isActiveWindow());
    }

    std::uint32_t dialog_window() { return static_cast<std::uint32_t>(m_dialog.winId()); }

    // Members are destroyed in reverse order, so the filter goes first, while the dialog and the
    // m_sent it refers to still exist.
    QDialog m_dialog;
    std::vector<Key> m_sent;
    std::unique_ptr<OvHeldKeysQt> m_held;
};

} // namespace

TEST_F(HeldKeys, KeysBeforeTheFocusGoToTheDialogInTheirOrderOnceItHasIt)
{
    hold();
    EXPECT_TRUE(give(XCB_KEY_PRESS, 38));
    EXPECT_TRUE(give(XCB_KEY_RELEASE, 38));
    EXPECT_TRUE(give(XCB_KEY_PRESS, 56));
    // Everything else is the toolkit's.
    EXPECT_FALSE(give(XCB_BUTTON_PRESS, 1));
    long result = 0;
    xcb_key_press_event_t other{};
    other.response_type = XCB_KEY_PRESS;
    // The event is a key press again, but under another platform's event name, so the filter has
    // to leave it alone.
    EXPECT_FALSE(m_held->nativeEventFilter("windows_generic_MSG", &other, &result));
    EXPECT_TRUE(m_sent.empty());

    focus_dialog();
    const std::uint32_t dialog = dialog_window();
    EXPECT_EQ((std::vector<Key>{{XCB_KEY_PRESS, 38, dialog},
                                {XCB_KEY_RELEASE, 38, dialog},
                                {XCB_KEY_PRESS, 56, dialog}}),
              m_sent);
}

TEST_F(HeldKeys, KeysTypedWhileThoseSentAgainAreUnderWayFollowThem)
{
    hold();
    EXPECT_TRUE(give(XCB_KEY_PRESS, 38));
    focus_dialog();
    const std::uint32_t dialog = dialog_window();
    // Typed at the dialog before the first came back: sent after it.
    EXPECT_TRUE(give(XCB_KEY_PRESS, 56, dialog));
    // Key 38 is back and passes, but 56 is still under way, so 57 must be sent after it too. Only
    // when 56 and 57 have come back does 58 pass directly.
    EXPECT_FALSE(give(XCB_KEY_PRESS | kSentByClient, 38, dialog));
    EXPECT_TRUE(give(XCB_KEY_PRESS, 57, dialog));
    EXPECT_FALSE(give(XCB_KEY_PRESS | kSentByClient, 56, dialog));
    EXPECT_FALSE(give(XCB_KEY_PRESS | kSentByClient, 57, dialog));
    EXPECT_EQ((std::vector<Key>{{XCB_KEY_PRESS, 38, dialog},
                                {XCB_KEY_PRESS, 56, dialog},
                                {XCB_KEY_PRESS, 57, dialog}}),
              m_sent);
    // Once all are back, keys go their own way.
    EXPECT_FALSE(give(XCB_KEY_PRESS, 58, dialog));
    EXPECT_EQ(3u, m_sent.size());
}

TEST_F(HeldKeys, NothingIsHeldOnceTheDialogHadTheFocusWithNoKeyOnTheWay)
{
    hold();
    focus_dialog();
    EXPECT_FALSE(give(XCB_KEY_PRESS, 38, dialog_window()));
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HeldKeys, ADialogWithTheFocusAlreadyHoldsNothing)
{
    focus_dialog();
    hold();
    EXPECT_FALSE(give(XCB_KEY_PRESS, 38));
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HeldKeys, KeysOfADialogThatNeverHadTheFocusAreDropped)
{
    hold();
    EXPECT_TRUE(give(XCB_KEY_PRESS, 38));
    // The filter goes while it still holds key 38; the focus that follows must not send it.
    m_held.reset();
    focus_dialog();
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HeldKeys, OffTheXServerKeysAreTheToolkitsAlone)
{
    // The test only means something on another platform plugin, so it stops at once under xcb.
    ASSERT_NE(QStringLiteral("xcb"), QGuiApplication::platformName());
    m_held = std::make_unique<OvHeldKeysQt>(&m_dialog);
    EXPECT_FALSE(give(XCB_KEY_PRESS, 38));
}
