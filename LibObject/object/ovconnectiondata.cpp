/*
 * Keeps the links between signal senders and receivers and delivers signals along them. A link
 * sits in its sender's data and names the receiver, the signal and a member function; the
 * receiver's data lists the sender in turn. Sending walks the sender's links in the order they
 * were added and calls those that match both the signal and the kind of argument. Cutting links
 * goes through both sides, and the destructor does so for all peers, since the stored object
 * pointers are raw.
 */
#include "ovconnectiondata.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovobject.h"

#include <algorithm>
#include <ostream>
#include <vector>

namespace Orvalin {

OvConnection::OvConnection(OvObject* target, int signal, OvConnectionCallback callback)
    : m_target(target), m_signal(signal), m_callback(callback)
{
}

OvConnection::OvConnection(OvObject* target, int signal, OvConnectionCallbackA callback)
    : m_target(target), m_signal(signal), m_callbackA(callback)
{
}

OvConnection::OvConnection(OvObject* target, int signal, OvConnectionCallbackB callback)
    : m_target(target), m_signal(signal), m_callbackB(callback)
{
}

OvConnection::~OvConnection() = default;

bool OvConnection::operator==(const OvConnection& other) const
{
    return m_target == other.m_target && m_signal == other.m_signal &&
           m_callback == other.m_callback && m_callbackA == other.m_callbackA &&
           m_callbackB == other.m_callbackB;
}

// The signal number stays as it was. Without a target the link is passed over when a signal is
// sent.
void OvConnection::reset()
{
    m_target = nullptr;
    m_callback = nullptr;
    m_callbackA = nullptr;
    m_callbackB = nullptr;
}

std::ostream& OvConnection::dump(std::ostream& out, int indent) const
{
    return out << ov_indent_text(indent) << "OvConnection\n";
}

std::ostream& operator<<(std::ostream& out, const OvConnection& connection)
{
    return connection.dump(out, 0);
}

struct OvConnectionData::Impl {
    OvObject* m_owner = nullptr;
    // Links are handed over by the caller of add_connection, while the objects listed as senders
    // belong to others and are only pointed at.
    OvPtrArray<OvConnection> m_links{true};
    OvPtrArray<OvObject> m_connectedTo{false};
    bool m_blockSignals = false;
};

OvConnectionData::OvConnectionData(OvObject* owner) : m_impl(std::make_unique<Impl>())
{
    m_impl->m_owner = owner;
}

OvConnectionData::OvConnectionData(const OvConnectionData& other) : m_impl(std::make_unique<Impl>())
{
    m_impl->m_owner = other.m_impl->m_owner;
    m_impl->m_blockSignals = other.m_impl->m_blockSignals;
}

OvConnectionData::~OvConnectionData()
{
    disconnect_all();
}

// Links and senders are compared position by position, so the same links added in another order
// make the two unequal. Objects count as the same when they are one object or compare equal by
// value.
bool OvConnectionData::operator==(const OvConnectionData& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    const auto sameObject = [](const OvObject* x, const OvObject* y) {
        return x == y || (x && y && *x == *y);
    };
    if (!sameObject(a.m_owner, b.m_owner) || a.m_blockSignals != b.m_blockSignals ||
        a.m_links.length() != b.m_links.length() ||
        a.m_connectedTo.length() != b.m_connectedTo.length())
        return false;
    for (int i = 0; i < a.m_links.length(); ++i)
        if (!(*a.m_links[i] == *b.m_links[i]))
            return false;
    for (int i = 0; i < a.m_connectedTo.length(); ++i)
        if (!sameObject(a.m_connectedTo[i], b.m_connectedTo[i]))
            return false;
    return true;
}

void OvConnectionData::reset()
{
    // Dropping the links without telling the peers would leave them pointing at the owner.
    disconnect_all();
    m_impl->m_blockSignals = false;
}

void OvConnectionData::set_owner(OvObject* owner)
{
    m_impl->m_owner = owner;
}

OvObject* OvConnectionData::get_owner() const
{
    return m_impl->m_owner;
}

void OvConnectionData::add_connection(OvConnection* link)
{
    // Equality covers target, signal and callback, so connecting the same operation twice still
    // calls it once per signal. The caller must not use the link afterwards, as it may already be
    // deleted.
    for (int i = 0; i < m_impl->m_links.length(); ++i) {
        if (*m_impl->m_links[i] == *link) {
            delete link;
            return;
        }
    }
    m_impl->m_links.add(link);
}

// A sender is listed once however many links it has to the owner: two signals from one sender give
// it two links but a single entry here.
void OvConnectionData::add_sender(OvObject* sender)
{
    for (int i = 0; i < m_impl->m_connectedTo.length(); ++i)
        if (m_impl->m_connectedTo[i] == sender)
            return;
    m_impl->m_connectedTo.add(sender);
}

void OvConnectionData::forget(const OvObject* other)
{
    // Both loops run from the end, so that removing an element does not shift those still to be
    // looked at. The other object is compared by address only and is not used.
    for (int i = m_impl->m_links.length() - 1; i >= 0; --i)
        if (m_impl->m_links[i]->get_target() == other)
            m_impl->m_links.remove(i);
    for (int i = m_impl->m_connectedTo.length() - 1; i >= 0; --i)
        if (m_impl->m_connectedTo[i] == other)
            m_impl->m_connectedTo.remove(i);
}

int OvConnectionData::disconnect(OvObject* other)
{
    forget(other);
    // The own side is already done when the other object is the owner itself. A peer without
    // connection data has nothing to forget.
    if (other && other != m_impl->m_owner && other->get_connection_data())
        other->get_connection_data()->forget(m_impl->m_owner);
    return OvErrC_ok;
}

int OvConnectionData::disconnect_all()
{
    // The peers are gathered before anything is cleared, because the lists below are the only
    // record of whom to tell.
    std::vector<OvObject*> peers;
    for (int i = 0; i < m_impl->m_connectedTo.length(); ++i)
        peers.push_back(m_impl->m_connectedTo[i]);
    for (int i = 0; i < m_impl->m_links.length(); ++i)
        peers.push_back(m_impl->m_links[i]->get_target());
    // Sorting brings equal addresses together, as unique needs. A peer that is both sender and
    // receiver, or the target of several links, is then told once.
    std::sort(peers.begin(), peers.end());
    peers.erase(std::unique(peers.begin(), peers.end()), peers.end());
    for (OvObject* peer : peers)
        if (peer && peer != m_impl->m_owner && peer->get_connection_data())
            peer->get_connection_data()->forget(m_impl->m_owner);
    m_impl->m_links.clear();
    m_impl->m_connectedTo.clear();
    return OvErrC_ok;
}

// Calls the links of one kind that answer signal, in order; the first failure ends the send.
template <class Call> int OvConnectionData::send(int signal, Call call)
{
    if (m_impl->m_blockSignals)
        return OvErrC_ok;
    try {
        // A callback may cut links, so the count is read again each time.
        for (int i = 0; i < m_impl->m_links.length(); ++i) {
            const OvConnection& link = *m_impl->m_links[i];
            if (link.get_signal() != signal || !link.get_target())
                continue;
            int rc = OvErrC_ok;
            // The call answers false for a link whose callback is of another kind. Such a link is
            // skipped and cannot fail the send.
            if (call(link, rc) && ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvConnectionData::send_signal(int signal)
{
    // Only links with a callback without argument are called here. A link for the same signal that
    // expects an int or a pointer stays silent.
    return send(signal, [](const OvConnection& link, int& rc) {
        if (!link.get_callback())
            return false;
        rc = (link.get_target()->*link.get_callback())();
        return true;
    });
}

int OvConnectionData::send_signal(int signal, int value)
{
    return send(signal, [value](const OvConnection& link, int& rc) {
        if (!link.get_callback_a())
            return false;
        rc = (link.get_target()->*link.get_callback_a())(value);
        return true;
    });
}

int OvConnectionData::send_signal(int signal, void* value)
{
    return send(signal, [value](const OvConnection& link, int& rc) {
        if (!link.get_callback_b())
            return false;
        rc = (link.get_target()->*link.get_callback_b())(value);
        return true;
    });
}

void OvConnectionData::set_signals_blocked(bool block)
{
    m_impl->m_blockSignals = block;
}

bool OvConnectionData::get_signals_blocked() const
{
    return m_impl->m_blockSignals;
}

int OvConnectionData::link_count() const
{
    return m_impl->m_links.length();
}

const OvConnection* OvConnectionData::link(int index) const
{
    return m_impl->m_links.get(index);
}

int OvConnectionData::sender_count() const
{
    return m_impl->m_connectedTo.length();
}

OvObject* OvConnectionData::sender(int index) const
{
    return m_impl->m_connectedTo.get(index);
}

std::ostream& OvConnectionData::dump(std::ostream& out, int indent) const
{
    const std::string pre = ov_indent_text(indent);
    out << pre << "OvConnectionData\n";
    out << pre << " blockSignals: " << (m_impl->m_blockSignals ? 1 : 0) << '\n';
    // Shows the outgoing links only; the senders the owner listens to are not printed.
    for (int i = 0; i < m_impl->m_links.length(); ++i)
        m_impl->m_links[i]->dump(out, indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvConnectionData& data)
{
    return data.dump(out, 0);
}

} // namespace Orvalin
