#pragma once

#include <string>

namespace Orvalin {

// Sends an e-mail through the desktop's mail client (a "mailto:" link the user sends from
// there) or through the mail transfer program "sendmail", which takes the whole message.
namespace OvEmail {

int send(const std::string& subject, const std::string& recipient, const std::string& body,
         const std::string& sender, bool useMailClient);
int send_mailto(const std::string& subject, const std::string& recipient, const std::string& body);
int send_sendmail(const std::string& subject, const std::string& recipient, const std::string& body,
                  const std::string& sender);
// The last message the transfer program took without a failure; empty before any.
const std::string& get_last_message();

} // namespace OvEmail

} // namespace Orvalin
