// Mail as the exchange between departments uses it: log on, list the messages of a
// subject with their sender and attachments, fetch an attachment into a file (with a
// size cap), delete or put aside a message, send one with an attachment, log off.
// Transports: a shared directory (one folder per address, one file per message) for
// offices joined by a network share or a synchronised folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/user_error.h"

namespace velaris {

struct MailAttachment {
    QString name;
    qint64 size = 0;
};

struct MailMessage {
    QString id; // the transport's own handle
    QString subject;
    QString sender;
    QDateTime sent;
    std::vector<MailAttachment> attachments;
};

class MailTransport {
public:
    virtual ~MailTransport() = default;
    // Throws UserError "Не могу подключиться к почтовому отделению" on failure.
    virtual void logOn() = 0;
    // The inbox messages of this subject, oldest first.
    virtual std::vector<MailMessage> list(const QString& subject) = 0;
    // Writes attachment `index` of the message into `file`; throws UserError when it
    // cannot be read or is larger than `maxBytes`.
    virtual void fetch(const MailMessage& message, int index, const QString& file, qint64 maxBytes) = 0;
    virtual void remove(const MailMessage& message) = 0;
    // Keeps a message that could not be used out of the inbox, for a person to look at.
    virtual void putAside(const MailMessage& message) = 0;
    // Throws UserError "Адрес получателя не найден!" for an unknown address and
    // "Не удалось отправить сообщение!" when sending fails.
    virtual void send(const QString& to, const QString& subject, const QString& attachment) = 0;
    virtual void logOff() = 0;
};

// The shared-directory transport: `root` holds one folder per address; a message is
// one file in the receiver's folder, written aside and renamed into place so a reader
// never sees half a message. Addresses are plain names (letters, digits, "@", ".",
// "_", "-"); messages put aside go to the folder's "failed" subfolder.
std::unique_ptr<MailTransport> makeDirectoryTransport(const QString& root, const QString& ownAddress);

// Whether a text can be a mail address of the directory transport.
bool isPlainMailAddress(const QString& address);

} // namespace velaris
