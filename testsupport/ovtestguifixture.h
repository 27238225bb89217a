#pragma once

#include "overrhandlerscope.h"
#include "ovtestenv.h"
#include "ovtesterrhandler.h"
#include "ovtesterror.h"
#include "ovtestslottrap.h"

#include <optional>
#include <string>

namespace Orvalin {

// The fixture of GUI tests. Each test gets a fresh error service (OvErrorFixture) whose delayed
// pass goes to a recording handler in place of the error dialog; a fresh home, data,
// configuration and documents directory, all made, with the toolkit's names put back
// afterwards; and the trap for slots that find no signal, so a form built in the test connects
// every slot its names promise.
class OvGuiFixture : public OvErrorFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside the test's temporary directory, beside home, data and config.
    std::string path(const std::string& name) const { return m_home.path(name); }
    // The user's documents directory, where the desktop finds it in the fresh home.
    std::string documents_dir() const;
    // What the error dialog would have shown.
    const std::vector<OvErrDetails>& shown_errors() const { return m_handler.errors(); }

    OvTestErrHandler m_handler;

private:
    OvTestHome m_home;
    OvTestSlotTrap m_trap;
    std::optional<OvErrHandlerScope> m_handlerScope;
};

} // namespace Orvalin
