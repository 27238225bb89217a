#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;
struct xcb_key_press_event_t;

namespace Orvalin {

// Keys typed while a modal dialog is on its way to the screen. Until the window manager gives
// the dialog the focus, the X server sends keys to the window that had it, which the dialog
// already blocks, and the toolkit drops them. From its construction until the dialog has the
// focus this holds every key the X server sends the program, then sends them to the dialog
// again, in their order and before any typed later. Off X it holds nothing.
class OvHeldKeysQt : public QAbstractNativeEventFilter
{
public:
    // Sends a key event, made out to the window, back to the program.
    using Send = std::function<void(const xcb_key_press_event_t& key, std::uint32_t window)>;

    // Sends through the X server.
    explicit OvHeldKeysQt(QWidget* dialog);
    // Sends through `send`, and holds whatever the platform.
    OvHeldKeysQt(QWidget* dialog, Send send);
    // Keys still held, the dialog never having had the focus, are dropped, as the toolkit
    // drops them.
    ~OvHeldKeysQt() override;

    OvHeldKeysQt(const OvHeldKeysQt&) = delete;
    OvHeldKeysQt& operator=(const OvHeldKeysQt&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
