#pragma once

#include "ovptrarray.h"

#include <iosfwd>
#include <memory>

namespace Orvalin {

class OvObject;

// The receiver's operations a link calls: without an argument, with an int, with a pointer.
using OvConnectionCallback = int (OvObject::*)();
using OvConnectionCallbackA = int (OvObject::*)(int);
using OvConnectionCallbackB = int (OvObject::*)(void*);

// One link held by a sender: the receiver, the signal it answers and the one callback set.
class OvConnection
{
public:
    OvConnection(OvObject* target, int signal, OvConnectionCallback callback);
    OvConnection(OvObject* target, int signal, OvConnectionCallbackA callback);
    OvConnection(OvObject* target, int signal, OvConnectionCallbackB callback);
    OvConnection(const OvConnection& other) = default;
    OvConnection& operator=(const OvConnection& other) = default;
    virtual ~OvConnection();

    bool operator==(const OvConnection& other) const;

    void reset();

    OvObject* get_target() const { return m_target; }
    int get_signal() const { return m_signal; }
    OvConnectionCallback get_callback() const { return m_callback; }
    OvConnectionCallbackA get_callback_a() const { return m_callbackA; }
    OvConnectionCallbackB get_callback_b() const { return m_callbackB; }

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    OvObject* m_target;
    int m_signal;
    OvConnectionCallback m_callback = nullptr;
    OvConnectionCallbackA m_callbackA = nullptr;
    OvConnectionCallbackB m_callbackB = nullptr;
};

std::ostream& operator<<(std::ostream& out, const OvConnection& connection);

// An object's links as a sender, the senders it listens to, and a flag that silences it. Every
// link has its mirror: when R listens to S, S holds a link to R and R lists S, so that
// destroying either one leaves the other with nothing that points at it.
class OvConnectionData
{
public:
    explicit OvConnectionData(OvObject* owner);
    // A copy starts without links or senders (its peers do not know it), with the same blocking
    // flag; the object that takes it sets itself as owner.
    OvConnectionData(const OvConnectionData& other);
    OvConnectionData& operator=(const OvConnectionData& other) = delete;
    virtual ~OvConnectionData();

    bool operator==(const OvConnectionData& other) const;

    // Disconnects from every peer, then clears the blocking flag.
    void reset();

    void set_owner(OvObject* owner);
    OvObject* get_owner() const;

    // Takes the link; one equal to a link already held is deleted instead.
    void add_connection(OvConnection* link);
    void add_sender(OvObject* sender);
    // Cuts the links between the owner and other, on both sides.
    int disconnect(OvObject* other);
    int disconnect_all();

    int send_signal(int signal);
    int send_signal(int signal, int value);
    int send_signal(int signal, void* value);
    void set_signals_blocked(bool block);
    bool get_signals_blocked() const;

    int link_count() const;
    const OvConnection* link(int index) const;
    int sender_count() const;
    OvObject* sender(int index) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    // Drops this side's links to other and other from the senders.
    void forget(const OvObject* other);
    template <class Call> int send(int signal, Call call);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvConnectionData& data);

} // namespace Orvalin
