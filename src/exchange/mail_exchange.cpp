// The mail exchange run.
#include "exchange/mail_exchange.h"

#include <QDir>

#include "db/main_data.h"
#include "db/settings.h"
#include "platform/mail_internet.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace velaris::exchange {

// The department number is appended to both key names, so department 3 uses "Почтовый адрес3". The
// profile is checked first: while it is blank, the address key is neither read nor created.
MailAccount mailAccount(db::Engine& engine, int department)
{
    const QString n = QString::number(department);
    MailAccount account;
    const QString profileKey = QStringLiteral("Конфигурация MsMail") + n;
    const QString addressKey = QStringLiteral("Почтовый адрес") + n;
    account.profile = db::readSettingText(engine, profileKey).trimmed();
    if (account.profile.isEmpty()) {
        // Only a missing key is created. One that exists but holds blanks is left alone, and both
        // cases end in the same error.
        if (!db::readSetting(engine, profileKey).exists)
            db::writeSettingText(engine, profileKey, {});
        throw UserError(
            QStringLiteral("В системной информации отсутствует название конфигурации для работы с MSMail."));
    }
    account.address = db::readSettingText(engine, addressKey).trimmed();
    if (account.address.isEmpty()) {
        if (!db::readSetting(engine, addressKey).exists)
            db::writeSettingText(engine, addressKey, {});
        throw UserError(QStringLiteral("В системной информации отсутствует почтовый адрес отдела."));
    }
    return account;
}

std::unique_ptr<MailTransport> openMailTransport(const Registry& registry, const MailAccount& account)
{
    // A null result means no internet account applies, and the shared folder is tried next.
    if (auto internet = openInternetTransport(registry, account.profile))
        return internet;
    const QString root = registry.readText(Hive::Machine, QString::fromLatin1(MailDirectoryValue));
    if (root.isEmpty())
        throw UserError(QStringLiteral("Не могу подключиться к почтовому отделению"));
    return makeDirectoryTransport(root, account.profile);
}

MailReport runMailExchange(Installation& inst, int department, MailTransport& transport, qint64 maxBytes)
{
    if (department <= 0)
        throw UserError(QStringLiteral("Введите номер отдела для обмена"));
    // The lock check and the account lookup come before `logOn`, so a run refused for either
    // reason never opens a mail session.
    requireNobodyWorking(inst.engine);
    const MailAccount account = mailAccount(inst.engine, department);
    RunDirectory run(inst.tempPath);
    transport.logOn();

    // Silent: what the run would show is kept, and the last of it shown at the end.
    RecordingMessages silent(false, false);
    // `quiet` keeps a reference to `silent`, which must therefore live until the last use of
    // `quiet`.
    Installation quiet = inst.withMessages(silent);
    MailReport report;
    report.exchange.department = department;
    auto fail = [&](const QString& text) {
        report.mailError = text;
        silent.shown.append(text);
    };

    for (const MailMessage& message : transport.list(MailSubject)) {
        if (message.sender.compare(account.address, Qt::CaseInsensitive) != 0)
            continue; // for another exchange, or not ours to judge
        // The attachment count and listed size are checked before anything is fetched. A size
        // equal to `maxBytes` still passes.
        if (message.attachments.size() != 1 || message.attachments.front().size > maxBytes) {
            transport.putAside(message);
            ++report.putAside;
            fail(QStringLiteral("Не удалось принять сообщение!"));
            continue;
        }
        try {
            const QString file = QDir(run.step(QStringLiteral("mail"))).filePath(PackageFileName);
            transport.fetch(message, 0, file, maxBytes);
            const ReadResult read = readPackage(quiet, file, run.step(QStringLiteral("in")));
            // An applied package is not hidden by a later one that turns out to be a repeat. If
            // the first message is applied and the second was already taken, the report keeps the
            // first; of two applied packages it shows the later.
            if (read.applied || !report.exchange.read.applied)
                report.exchange.read = read;
            // The message is removed only after `readPackage` has returned, when its changes are
            // committed or the package was recognised as one taken before. A package that fails to
            // read reaches the catch block with its message still in place.
            transport.remove(message);
            ++report.received;
        } catch (const UserError& e) {
            transport.putAside(message);
            ++report.putAside;
            // The exact reason goes into the silent messages, while `mailError` gets the general
            // text, so the two can differ in the report.
            silent.shown.append(e.text());
            report.mailError = QStringLiteral("Не удалось принять сообщение!");
        }
    }

    // Our package is sent even when incoming messages failed. A failure here is caught too, so
    // that the session is still logged off and the counts are returned.
    try {
        const QString file = QDir(run.step(QStringLiteral("send"))).filePath(PackageFileName);
        report.exchange.written = writePackage(quiet, department, false, run.step(QStringLiteral("out")), file);
        // Set before sending: if `send` throws, the report has `wrote` true and `sent` false.
        report.exchange.wrote = true;
        transport.send(account.address, MailSubject, file);
        report.sent = true;
    } catch (const UserError& e) {
        fail(e.text());
    }
    transport.logOff();
    if (!silent.shown.isEmpty())
        report.lastMessage = silent.shown.last();
    return report;
}

MailReport runMailExchange(db::TMainData& data, int department)
{
    if (department <= 0)
        throw UserError(QStringLiteral("Введите номер отдела для обмена"));
    Installation inst = installationOf(data);
    // The account is needed here to choose the transport; the run called below reads it again for
    // the partner's address.
    const MailAccount account = mailAccount(inst.engine, department);
    auto transport = openMailTransport(data.registry(), account);
    MailReport report = runMailExchange(inst, department, *transport);
    // An applied package may have changed the settings in the database, so the reload has to
    // follow the run.
    data.loadRunTimeValues();
    return report;
}

QStringList describeMailReport(const MailReport& report)
{
    QStringList lines;
    lines << QStringLiteral("Принято сообщений: ") + QString::number(report.received) +
                 (report.putAside > 0 ? QStringLiteral(", отложено: ") + QString::number(report.putAside) : QString());
    if (report.received > 0 || report.exchange.wrote) {
        ExchangeReport shown = report.exchange;
        // With nothing received, `read` is cleared, which makes `describeReport` begin with its
        // "no package" line; `mid(1)` then drops that line and leaves only what was written.
        if (report.received == 0)
            shown.read = {};
        lines << describeReport(shown).mid(report.received > 0 ? 0 : 1);
    }
    // An error takes the place of the "sent" line, even if our package did go out after a message
    // was put aside.
    if (!report.mailError.isEmpty())
        lines << report.mailError;
    else if (report.sent)
        lines << QStringLiteral("Сообщение отправлено");
    return lines;
}

} // namespace velaris::exchange
