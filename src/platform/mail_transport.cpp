// The shared-directory mail transport. A message file is a short UTF-8 header
// ("From:", "Subject:", "Date:", one "Attachment: SIZE NAME" line per attachment),
// an empty line, then the attachments' bytes one after another.
#include "platform/mail_transport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <optional>

namespace velaris {

namespace {

// Opens every message that send writes; parseHeader rejects a file whose first line differs, apart
// from surrounding white space.
const QByteArray Magic = "VELARIS-MAIL 1";
// Limits a single header line and also the header as a whole, so a large foreign file is not read
// through in search of an empty line.
constexpr qint64 MaxHeaderBytes = 64 * 1024;
const QString FailedFolder = QStringLiteral("failed");

// The id inside is the bare file name, which pathOf turns back into a path. bodyStart is the
// offset of the first attachment byte, just past the empty line.
struct ParsedMessage {
    MailMessage message;
    qint64 bodyStart = 0;
};

// Reads the header of a message file; nullopt for a file that is not a message.
std::optional<ParsedMessage> parseHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ParsedMessage parsed;
    parsed.message.id = QFileInfo(path).fileName();
    if (file.readLine(MaxHeaderBytes).trimmed() != Magic)
        return std::nullopt;
    while (true) {
        const QByteArray raw = file.readLine(MaxHeaderBytes);
        // The empty line that ends a header still holds its '\n', so an empty read means the file
        // ended or failed before that line came.
        if (raw.isEmpty() || file.pos() > MaxHeaderBytes)
            return std::nullopt;
        const QString line = QString::fromUtf8(raw).chopped(raw.endsWith('\n') ? 1 : 0);
        if (line.isEmpty())
            break;
        // Takes everything after the first colon, so the colons in "Date: 2024-01-02T10:20:30.000"
        // stay in the value.
        const QString value = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.startsWith(QLatin1String("From:")))
            parsed.message.sender = value;
        else if (line.startsWith(QLatin1String("Subject:")))
            parsed.message.subject = value;
        else if (line.startsWith(QLatin1String("Date:")))
            parsed.message.sent = QDateTime::fromString(value, Qt::ISODateWithMs);
        else if (line.startsWith(QLatin1String("Attachment:"))) {
            bool ok = false;
            MailAttachment a;
            // Only the first space separates size from name: "5 my file.bin" gives 5 and "my
            // file.bin".
            a.size = value.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            a.name = value.section(QLatin1Char(' '), 1);
            if (!ok || a.size < 0)
                return std::nullopt;
            parsed.message.attachments.push_back(a);
        }
    }
    parsed.bodyStart = file.pos();
    qint64 total = 0;
    for (const MailAttachment& a : parsed.message.attachments)
        total += a.size;
    // The sizes must account for the file exactly. With bodyStart 100 and attachments of 5 and 7
    // bytes, only a file of 112 bytes passes; a truncated one or one with extra bytes does not.
    if (parsed.bodyStart + total != file.size())
        return std::nullopt;
    return parsed;
}

// Each address has a folder of its own under the root, and sending means putting a file into the
// recipient's folder. No file stays open between calls.
class DirectoryTransport : public MailTransport {
public:
    DirectoryTransport(const QString& root, const QString& ownAddress) : root_(root), own_(ownAddress) {}

    void logOn() override
    {
        // The root must already exist, and only the inbox below it is created. Since send refuses
        // a recipient without a folder, this step also makes the address reachable for others.
        if (!isPlainMailAddress(own_) || !QDir(root_).exists() || !QDir().mkpath(inbox()))
            throw UserError(QStringLiteral("Не могу подключиться к почтовому отделению"));
    }

    std::vector<MailMessage> list(const QString& subject) override
    {
        std::vector<MailMessage> found;
        // The filter passes over ".part" files still being written and the folder of failed
        // messages. Files that don't parse are skipped and left in place.
        for (const QFileInfo& info : QDir(inbox()).entryInfoList({QStringLiteral("*.msg")}, QDir::Files, QDir::Name)) {
            auto parsed = parseHeader(info.absoluteFilePath());
            if (parsed && parsed->message.subject == subject)
                found.push_back(parsed->message);
        }
        // Being stable, the sort keeps messages with equal dates in file name order.
        std::stable_sort(found.begin(), found.end(),
                         [](const MailMessage& a, const MailMessage& b) { return a.sent < b.sent; });
        return found;
    }

    void fetch(const MailMessage& message, int index, const QString& target, qint64 maxBytes) override
    {
        // Only the id is taken from the caller's message; sizes and offsets are read afresh from
        // the file.
        const auto parsed = parseHeader(pathOf(message));
        if (!parsed || index < 0 || index >= int(parsed->message.attachments.size()))
            throw UserError(QStringLiteral("Не удалось принять сообщение!"));
        qint64 offset = parsed->bodyStart;
        // Attachments lie back to back: with bodyStart 100 and sizes 5, 7 and 9, index 2 starts at
        // 112.
        for (int i = 0; i < index; ++i)
            offset += parsed->message.attachments[i].size;
        const qint64 size = parsed->message.attachments[index].size;
        // Checked before the target is opened, so an oversized attachment leaves an existing
        // target untouched.
        if (size > maxBytes)
            throw UserError(QStringLiteral("Не удалось принять сообщение!"));
        QFile in(pathOf(message));
        QFile out(target);
        // The target comes last in the chain because opening it truncates it; a source that can't
        // be opened or positioned must not cost the old contents.
        if (!in.open(QIODevice::ReadOnly) || !in.seek(offset) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UserError(QStringLiteral("Не удалось принять сообщение!"));
        const QByteArray data = in.read(size);
        if (data.size() != size || out.write(data) != size)
            throw UserError(QStringLiteral("Не удалось принять сообщение!"));
    }

    void remove(const MailMessage& message) override { QFile::remove(pathOf(message)); }

    void putAside(const MailMessage& message) override
    {
        const QString failed = QDir(inbox()).filePath(FailedFolder);
        QDir().mkpath(failed);
        // QFile::rename does not overwrite, so it fails if the name is already taken there. The
        // message is then deleted, to keep it from turning up in list again.
        if (!QFile::rename(pathOf(message), QDir(failed).filePath(message.id)))
            QFile::remove(pathOf(message));
    }

    void send(const QString& to, const QString& subject, const QString& attachment) override
    {
        const QString box = QDir(root_).filePath(to);
        if (!isPlainMailAddress(to) || !QDir(box).exists())
            throw UserError(QStringLiteral("Адрес получателя не найден!"));
        QFile in(attachment);
        if (!in.open(QIODevice::ReadOnly))
            throw UserError(QStringLiteral("Не удалось отправить сообщение!"));
        const QByteArray data = in.readAll();
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray header = Magic + '\n';
        header += "From: " + own_.toUtf8() + '\n';
        header += "Subject: " + subject.toUtf8() + '\n';
        header += "Date: " + now.toString(Qt::ISODateWithMs).toUtf8() + '\n';
        header +=
            "Attachment: " + QByteArray::number(data.size()) + ' ' + QFileInfo(attachment).fileName().toUtf8() + "\n\n";
        // Gives names like "20240102102030123-1a2b3c4d": the time makes name order follow sending
        // order, and the random digits separate messages sent in the same millisecond.
        const QString name = now.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-') +
                             QUuid::createUuid().toString(QUuid::Id128).left(8);
        // Written in the recipient's own folder under a name list doesn't match, then renamed, so
        // the reader never meets a half-written ".msg" file.
        const QString partial = QDir(box).filePath(QLatin1Char('.') + name + QStringLiteral(".part"));
        QFile out(partial);
        // The flush pushes out buffered bytes, so that a write error shows up here, before the
        // rename publishes the message.
        const bool written = out.open(QIODevice::WriteOnly) && out.write(header) == header.size() &&
                             out.write(data) == data.size() && out.flush();
        out.close();
        if (!written || !QFile::rename(partial, QDir(box).filePath(name + QStringLiteral(".msg")))) {
            QFile::remove(partial);
            throw UserError(QStringLiteral("Не удалось отправить сообщение!"));
        }
    }

    void logOff() override {}

private:
    QString inbox() const { return QDir(root_).filePath(own_); }
    QString pathOf(const MailMessage& message) const
    {
        // The id becomes part of a path, so it must end in ".msg" and hold no '/'. fetch, remove
        // and putAside all throw through here for other ids.
        if (!QFileInfo(message.id).fileName().endsWith(QLatin1String(".msg")) || message.id.contains(QLatin1Char('/')))
            throw UserError(QStringLiteral("Не удалось принять сообщение!"));
        return QDir(inbox()).filePath(message.id);
    }

    QString root_;
    QString own_;
};

} // namespace

// Addresses serve as folder names here. The first character can't be a dot or '@', up to 99 more
// may follow, and "a..b" fits the pattern but is refused by the second test.
bool isPlainMailAddress(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.@-]{0,99}$"));
    return pattern.match(address).hasMatch() && !address.contains(QLatin1String(".."));
}

// Checks nothing itself; a bad address or missing root is reported by logOn.
std::unique_ptr<MailTransport> makeDirectoryTransport(const QString& root, const QString& ownAddress)
{
    return std::make_unique<DirectoryTransport>(root, ownAddress);
}

} // namespace velaris
