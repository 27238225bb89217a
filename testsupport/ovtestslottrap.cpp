/*
 * Turns one toolkit warning into a test failure, with a depth count shared by nested traps.
 */
#include "ovtestslottrap.h"

#include <QString>

#include <gtest/gtest.h>

namespace Orvalin {

namespace {

// What QMetaObject::connectSlotsByName warns when a slot's name matches no signal.
const char* const kNoMatchingSignal = "No matching signal";

int s_depth = 0;
QtMessageHandler s_previous = nullptr;

void trap_message(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String(kNoMatchingSignal)))
        ADD_FAILURE() << message.toStdString();
    else if (s_previous)
        s_previous(type, context, message);
}

} // namespace

OvTestSlotTrap::OvTestSlotTrap()
{
    // A second trap takes the depth from 1 to 2 and installs nothing; otherwise s_previous would
    // become trap_message, which would call itself endlessly.
    if (s_depth++ == 0)
        s_previous = qInstallMessageHandler(&trap_message);
}

OvTestSlotTrap::~OvTestSlotTrap()
{
    // Only the step from 1 to 0 restores the handler.
    if (--s_depth == 0)
        qInstallMessageHandler(s_previous);
}

} // namespace Orvalin
