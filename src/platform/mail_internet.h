// The internet mail transport: messages sent by SMTP and read from the INBOX by IMAP,
// through libcurl. "imaps://" and "smtps://" URLs use TLS from the start; plain
// "imap://" and "smtp://" URLs must upgrade by STARTTLS unless the server is on this
// machine, so a password never crosses the network in the clear.
#pragma once

#include <QString>
#include <memory>

#include "platform/mail_transport.h"

namespace velaris {

class Registry;

struct InternetMailAccount {
    QString imapUrl;     // imap[s]://host[:port]
    QString smtpUrl;     // smtp[s]://host[:port]
    QString user;        // the login name on both servers
    QString password;    // never stored in the database or logged
    QString ownAddress;  // the sender of what we send
    QString caFile;      // the certificate authorities to trust instead of the system's; may be empty
    QString asideFolder; // where unusable messages are put
};

// Machine settings of the internet transport (Velaris2.0-machine.ini).
namespace mailkey {
inline constexpr const char* ImapUrl = "MailImapUrl";
inline constexpr const char* SmtpUrl = "MailSmtpUrl";
inline constexpr const char* User = "MailUser";
inline constexpr const char* PasswordFile = "MailPasswordFile";
inline constexpr const char* CaFile = "MailCaFile";
inline constexpr const char* AsideFolder = "MailAsideFolder";
} // namespace mailkey

inline const QString DefaultAsideFolder = QStringLiteral("Velaris-failed");

// The password: the first line of a file that only its owner may read (mode 0600 or
// stricter). Throws UserError for a missing file or one open to others.
QString readMailPassword(const QString& file);

std::unique_ptr<MailTransport> makeInternetTransport(const InternetMailAccount& account);

// The transport of the machine settings when they name an IMAP server, else null.
// `ownAddress` is this installation's mail address. Throws UserError for an
// incomplete account or a bad password file.
std::unique_ptr<MailTransport> openInternetTransport(const Registry& registry, const QString& ownAddress);

} // namespace velaris
