#pragma once

#include <QString>

namespace platform {

// The system's mail program, for handing a written file to the operator as a new message.
class MailClient
{
public:
    virtual ~MailClient() = default;
    // Opens a new message with subject and the file at attachment attached, for the operator to address
    // and send. owner is the native handle of the window that asked (0: none): the mail program's window
    // stays in front of it while it is open. False with the reason in error when no mail program is set up
    // or it refused the message.
    virtual bool compose(const QString &subject, const QString &attachment, quintptr owner,
                         QString &error) = 0;
};

// The system's mail program.
MailClient &systemMailClient();

} // namespace platform
