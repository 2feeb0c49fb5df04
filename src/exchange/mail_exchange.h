// The exchange by mail ("Обмен между отделами"): packages of the partner department
// arrive as messages with the subject "Velarix Special Message" and one attached
// package; each is read silently, then ours is written and sent back.
#pragma once

#include <QString>
#include <memory>

#include "exchange/exchange_run.h"
#include "platform/mail_transport.h"

namespace velaris {
class Registry;
}

namespace velaris::exchange {

inline const QString MailSubject = QStringLiteral("Velarix Special Message");
// The largest attachment taken as a package.
inline constexpr qint64 MaxMailPackageBytes = qint64(512) * 1024 * 1024;

// The mail settings of the exchange with a department: the profile ("Конфигурация
// MsMail" + n: this installation's own mail address) and the partner's address
// ("Почтовый адрес" + n).
struct MailAccount {
    QString profile;
    QString address;
};

// Reads both keys; a missing or empty one is created empty and throws its message.
MailAccount mailAccount(db::Engine& engine, int department);

// The machine settings name the transport: "MailImapUrl" and the rest of the internet
// account (platform/mail_internet.h), else "MailDirectory", the shared folder of the
// directory transport.
inline constexpr const char* MailDirectoryValue = "MailDirectory";
std::unique_ptr<MailTransport> openMailTransport(const Registry& registry, const MailAccount& account);

struct MailReport {
    int received = 0;  // packages applied or found applied before
    int putAside = 0;  // messages of the partner that could not be used
    bool sent = false; // our package went out
    ExchangeReport exchange;
    QString mailError;   // the last mail failure, if any
    QString lastMessage; // the last message of the silent run, shown at the end
    bool ok() const { return mailError.isEmpty() && sent; }
};

// Runs the mail exchange with `department`. A message of the partner that fails is
// put aside and does not stop the others. Throws UserError when the run cannot
// start (department, settings, locks, log-on).
MailReport runMailExchange(Installation& inst, int department, MailTransport& transport,
                           qint64 maxBytes = MaxMailPackageBytes);

QStringList describeMailReport(const MailReport& report);

// The mail exchange of the data module's installation with `department`, for the
// window and the batch switch: the transport of the machine settings. Throws UserError.
MailReport runMailExchange(db::TMainData& data, int department);

} // namespace velaris::exchange
