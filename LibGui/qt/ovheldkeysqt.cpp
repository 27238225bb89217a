#include "ovheldkeysqt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

#include <vector>

namespace Orvalin {

namespace {

// The bit the X server sets in the type of an event that a client sent.
constexpr std::uint8_t kSentByClient = 0x80;

void send_through_server(const xcb_key_press_event_t& key, std::uint32_t window)
{
    xcb_connection_t* connection = QX11Info::connection();
    // With no event mask the event goes to the client that made the window: this program.
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&key));
    xcb_flush(connection);
}

} // namespace

struct OvHeldKeysQt::Impl {
    OvHeldKeysQt* m_filter = nullptr;
    QPointer<QWidget> m_dialog;
    Send m_send;
    std::vector<xcb_key_press_event_t> m_held;
    bool m_holding = false;
    bool m_focused = false; // the dialog has had the focus: keys are sent to it
    int m_underWay = 0;     // keys sent again that have not come back yet
    QMetaObject::Connection m_focus;

    void focus_changed(QWindow* window)
    {
        if (m_focused || m_dialog == nullptr || window == nullptr ||
            window != m_dialog->window()->windowHandle())
            return;
        m_focused = true;
        const std::vector<xcb_key_press_event_t> held = std::move(m_held);
        m_held.clear();
        for (const xcb_key_press_event_t& key : held)
            send(key);
        if (m_underWay == 0)
            stop();
    }

    void send(xcb_key_press_event_t key)
    {
        key.response_type &= static_cast<std::uint8_t>(~kSentByClient);
        key.event = static_cast<xcb_window_t>(m_dialog->winId());
        key.child = XCB_NONE;
        ++m_underWay;
        m_send(key, key.event);
    }

    void stop()
    {
        if (!m_holding)
            return;
        m_holding = false;
        m_held.clear();
        QObject::disconnect(m_focus);
        // The toolkit allows this from within the filter itself.
        QCoreApplication::instance()->removeNativeEventFilter(m_filter);
    }
};

OvHeldKeysQt::OvHeldKeysQt(QWidget* dialog)
    : OvHeldKeysQt(dialog, QX11Info::isPlatformX11() ? Send(send_through_server) : Send())
{
}

OvHeldKeysQt::OvHeldKeysQt(QWidget* dialog, Send send) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.m_filter = this;
    d.m_dialog = dialog;
    d.m_send = std::move(send);
    if (!d.m_send || dialog == nullptr || qGuiApp == nullptr || dialog->isActiveWindow())
        return;
    d.m_focus = QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged,
                                 [&d](QWindow* window) { d.focus_changed(window); });
    QCoreApplication::instance()->installNativeEventFilter(this);
    d.m_holding = true;
}

OvHeldKeysQt::~OvHeldKeysQt()
{
    m_impl->stop();
}

bool OvHeldKeysQt::nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/)
{
    Impl& d = *m_impl;
    if (!d.m_holding || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & static_cast<std::uint8_t>(~kSentByClient);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto& key = *static_cast<const xcb_key_press_event_t*>(message);
    if (d.m_dialog == nullptr) {
        d.stop();
        return false;
    }
    if ((event->response_type & kSentByClient) != 0 && d.m_underWay > 0) {
        // One sent again, back for the toolkit to give to the dialog.
        if (--d.m_underWay == 0 && d.m_focused)
            d.stop();
        return false;
    }
    if (!d.m_focused)
        d.m_held.push_back(key);
    else
        d.send(key); // typed while those sent again are under way: it follows them
    return true;
}

} // namespace Orvalin
