// The internet mail transport over libcurl. One IMAP connection is kept from log-on to
// log-off (curl reuses it between requests and logs on again by itself if it drops);
// each message sent opens its own SMTP session. A message sent is multipart/mixed: a
// short text for a person and the attachment in base64, encoded while it is read so a
// large package is never held whole in memory; an attachment fetched is decoded while
// it arrives and refused as soon as it passes the size cap.
#include "platform/mail_internet.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <map>
#include <sys/stat.h>

#include "platform/registry.h"

namespace velaris {

namespace {

// Carries packages between departments by internet mail, behind the MailTransport interface.
// openInternetTransport() turns the machine settings into an account and creates the transport;
// logOn() must come before the inbox calls, and list() before fetch(), because list() records
// which body parts belong to each message. IMAP requests go through imapRequest(), and the answers
// pass from Parser to Node trees and on to attachment parts. AttachmentSink and MessageSource are
// the two ends that curl calls while data streams in or out. Failures reach the caller as
// UserError with one of the texts below or a text about the settings.
const QString ConnectFailed = QStringLiteral("Не могу подключиться к почтовому отделению");
const QString ReceiveFailed = QStringLiteral("Не удалось принять сообщение!");
const QString SendFailed = QStringLiteral("Не удалось отправить сообщение!");
const QString NoSuchAddress = QStringLiteral("Адрес получателя не найден!");

bool isMailAddress(const QString& address)
{
    // The domain is optional, so a bare local name such as "dep5" passes. Spaces, quotes and angle
    // brackets are not accepted, since send() puts addresses between angle brackets without
    // escaping.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._%+-]{1,64}(@[A-Za-z0-9.-]{1,190})?$"));
    return pattern.match(address).hasMatch();
}

bool isAsciiText(const QString& text)
{
    // Empty text passes, so list() tests for it separately. Control characters fail, which makes
    // encodeHeaderText() encode a text containing a line break instead of copying it into a
    // header.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

// "scheme://host[:port]" of a server setting; throws for anything else, and for a URL
// carrying a name or password (those live in their own settings).
QByteArray serverBase(const QString& text, const QString& plain)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Accepts the plain scheme or the same with an "s", so "imap" allows imap and imaps. The error
    // text leaves out the name and password part of the URL.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (scheme != plain && scheme != plain + QLatin1Char('s')))
        throw UserError(QStringLiteral("Неверный адрес почтового сервера: ") + url.toString(QUrl::RemoveUserInfo));
    QString base = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // host() returns an IPv6 address without its brackets. They are put back, "::1" becoming
    // "[::1]", or the colon before the port could not be told from those of the address.
    if (url.host().contains(QLatin1Char(':')))
        base = scheme + QStringLiteral("://[") + url.host() + QLatin1Char(']');
    // port() is -1 when the setting names none; curl then takes the default port of the scheme. A
    // path or query in the setting is dropped.
    if (url.port() > 0)
        base += QLatin1Char(':') + QString::number(url.port());
    return base.toUtf8();
}

bool isLoopback(const QByteArray& base)
{
    // Judges the text of the host without a name lookup. prepare() uses the answer to choose
    // between required and optional TLS.
    const QString host = QUrl(QString::fromUtf8(base)).host();
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

// ---- IMAP responses ----------------------------------------------------------------

struct Node {
    // `text` belongs to atoms and strings, `items` to lists. An unquoted NIL becomes Nil, while an
    // empty quoted string stays a String with no text, so absent and empty values can be told
    // apart.
    enum Kind { Atom, String, Nil, List } kind = Nil;
    QByteArray text;
    std::vector<Node> items;
    bool isText() const { return kind == Atom || kind == String; }
};

// Parses the data items of IMAP responses: atoms, quoted strings, literals, NIL and
// parenthesised lists.
class Parser {
public:
    explicit Parser(const QByteArray& text) : s_(text) {}

    bool atEnd()
    {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
        return pos_ >= s_.size();
    }
    void skipLine()
    {
        // Stops on the line feed itself; the next atEnd() steps over it.
        while (pos_ < s_.size() && s_[pos_] != '\n')
            ++pos_;
    }

    bool parse(Node& node)
    {
        // Skips blanks but not line ends, so a response line that ends too early fails here and
        // does not take its next value from the following line.
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            node.kind = Node::List;
            while (true) {
                // Inside a list line breaks count as blanks, because the closing bracket and not
                // the line end finishes it.
                while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\r' || s_[pos_] == '\n'))
                    ++pos_;
                // The text ended before the closing bracket. The node is then incomplete and
                // callers must drop it.
                if (pos_ >= s_.size())
                    return false;
                if (s_[pos_] == ')') {
                    ++pos_;
                    return true;
                }
                Node child;
                if (!parse(child))
                    return false;
                node.items.push_back(std::move(child));
            }
        }
        if (c == '"') {
            node.kind = Node::String;
            for (++pos_; pos_ < s_.size(); ++pos_) {
                // A backslash makes the next character literal, so an escaped quote does not end
                // the string.
                if (s_[pos_] == '\\' && pos_ + 1 < s_.size())
                    node.text += s_[++pos_];
                else if (s_[pos_] == '"') {
                    ++pos_;
                    return true;
                } else
                    node.text += s_[pos_];
            }
            return false;
        }
        if (c == '{') {
            const qsizetype close = s_.indexOf('}', pos_);
            bool ok = false;
            const qint64 size = close < 0 ? -1 : s_.mid(pos_ + 1, close - pos_ - 1).toLongLong(&ok);
            // For "{5}\r\nhello" the brace closes at index 2, so the data starts at 5 and runs to
            // 10. The length alone decides where the data ends, which lets a literal contain
            // quotes, brackets and line breaks.
            const qsizetype start = close + 3; // "}\r\n"
            // A length that is not a number, is negative or reaches past the received text is
            // refused before anything is copied.
            if (!ok || size < 0 || start + size > s_.size())
                return false;
            node.kind = Node::String;
            node.text = s_.mid(start, size);
            pos_ = start + size;
            return true;
        }
        node.kind = Node::Atom;
        while (pos_ < s_.size() && !QByteArrayView(" ()\r\n").contains(s_[pos_])) {
            // The section is copied whole up to its bracket, as the blanks and parentheses inside
            // would otherwise end the atom.
            if (s_[pos_] == '[') { // a section: "BODY[HEADER.FIELDS (FROM)]"
                const qsizetype close = s_.indexOf(']', pos_);
                if (close < 0)
                    return false;
                node.text += s_.mid(pos_, close - pos_ + 1);
                pos_ = close + 1;
            } else
                node.text += s_[pos_++];
        }
        if (node.text.compare("NIL", Qt::CaseInsensitive) == 0)
            node.kind = Node::Nil;
        // An empty atom means the parser stands on a closing bracket or a line end. Reporting
        // failure keeps callers from looping without moving forward.
        return !node.text.isEmpty();
    }

private:
    // A reference, so the response must outlive the parser.
    const QByteArray& s_;
    qsizetype pos_ = 0;
};

// The numbers of the untagged "* SEARCH" responses.
std::vector<qint64> searchResults(const QByteArray& response)
{
    std::vector<qint64> found;
    for (const QByteArray& line : response.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        // "* SEARCH 4 7" gives 4 and 7. Several such lines add up, and trimming removes the
        // carriage return left by the split.
        if (words.size() < 2 || words[0] != "*" || words[1].toUpper() != "SEARCH")
            continue;
        for (qsizetype i = 2; i < words.size(); ++i) {
            bool ok = false;
            const qint64 uid = words[i].toLongLong(&ok);
            // Words that are not positive numbers are skipped, for example the parts of a trailing
            // "(MODSEQ 917)".
            if (ok && uid > 0)
                found.push_back(uid);
        }
    }
    return found;
}

// The data item lists of the untagged "* n FETCH (...)" responses.
std::vector<Node> fetchResults(const QByteArray& response)
{
    std::vector<Node> found;
    Parser parser(response);
    while (!parser.atEnd()) {
        Node star, number, word, items;
        // Damaged text ends the loop, but the items read before it are still returned.
        if (!parser.parse(star) || !parser.parse(number) || !parser.parse(word))
            break;
        if (star.text == "*" && word.text.toUpper() == "FETCH") {
            if (!parser.parse(items) || items.kind != Node::List)
                break;
            found.push_back(std::move(items));
        }
        // Moves past the rest of a line of another kind. A FETCH list has been read to its closing
        // bracket by now, so line breaks inside its literals cannot confuse this step.
        parser.skipLine();
    }
    return found;
}

const Node* item(const Node& fetch, const QByteArray& key)
{
    // The list alternates names and values, hence the step of two; the bound ignores a name left
    // without a value. `key` must be upper case, and the returned pointer lives only as long as
    // `fetch`.
    for (size_t i = 0; i + 1 < fetch.items.size(); i += 2)
        if (fetch.items[i].text.toUpper() == key)
            return &fetch.items[i + 1];
    return nullptr;
}

// ---- Message headers -----------------------------------------------------------------

// Decodes RFC 2047 encoded words ("=?UTF-8?B?...?="); the blanks between two encoded
// words are dropped.
QString decodeWords(const QByteArray& text)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?\\s]+)\\?([BbQq])\\?([^?\\s]*)\\?="));
    // Latin-1 maps each byte to one character, so the pattern can run over raw header bytes. The
    // text between encoded words is turned back into those bytes and read as UTF-8, which also
    // covers headers sent unencoded.
    const QString source = QString::fromLatin1(text);
    QString result;
    qsizetype last = 0;
    bool afterWord = false;
    for (auto it = word.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        const QString gap = source.mid(last, m.capturedStart() - last);
        if (!(afterWord && gap.trimmed().isEmpty()))
            result += QString::fromUtf8(gap.toLatin1());
        QByteArray bytes = m.captured(3).toLatin1();
        // In the Q form an underscore stands for a space and "=" starts a hex code.
        // "=?UTF-8?Q?a_b?= =?UTF-8?B?Yw==?=" therefore gives "a bc", without the blank between the
        // words.
        if (m.captured(2).toUpper() == QLatin1String("B"))
            bytes = QByteArray::fromBase64(bytes);
        else
            bytes = QByteArray::fromPercentEncoding(bytes.replace('_', ' '), '=');
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        // A character set Qt does not know is read as UTF-8 so that the header is not lost.
        result += decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
        last = m.capturedEnd();
        afterWord = true;
    }
    result += QString::fromUtf8(source.mid(last).toLatin1());
    return result;
}

struct Headers {
    QString from;
    QString subject;
    QDateTime date;
};

Headers parseHeaders(QByteArray raw)
{
    // Joins folded headers first: a line starting with a blank or tab continues the one before.
    // Split without this, a long subject would lose its tail.
    raw.replace("\r\n", "\n").replace("\n ", " ").replace("\n\t", " ");
    Headers headers;
    for (const QByteArray& line : raw.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "from") {
            // Takes the address between the last angle brackets and drops the display name;
            // without brackets the whole value is used.
            const qsizetype open = value.lastIndexOf('<');
            const qsizetype close = value.lastIndexOf('>');
            headers.from = QString::fromUtf8(open >= 0 && close > open ? value.mid(open + 1, close - open - 1) : value);
        } else if (name == "subject")
            headers.subject = decodeWords(value);
        else if (name == "date") {
            // Removes a trailing comment such as "(MSK)", so that just the date itself reaches the
            // date parser.
            static const QRegularExpression comment(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
            headers.date = QDateTime::fromString(QString::fromLatin1(value).remove(comment), Qt::RFC2822Date);
        }
    }
    return headers;
}

// ---- Body structure ------------------------------------------------------------------

struct Part {
    QByteArray number; // the IMAP section: "2", "1.3"
    QString name;
    QByteArray encoding;
    // Counted as transferred, before decoding; decodedSize() converts it.
    qint64 encodedSize = 0;
};

// `list` holds names and values in turn, and `key` must be upper case. NIL, meaning no parameters,
// gives an empty string.
QString parameter(const Node& list, const QByteArray& key)
{
    if (list.kind != Node::List)
        return {};
    for (size_t i = 0; i + 1 < list.items.size(); i += 2)
        if (list.items[i].text.toUpper() == key)
            return decodeWords(list.items[i + 1].text);
    return {};
}

// The attachments of a BODYSTRUCTURE: parts with an "attachment" disposition or a file name.
void collectAttachments(const Node& body, const QByteArray& number, std::vector<Part>& out)
{
    if (body.kind != Node::List || body.items.empty())
        return;
    // A multipart body starts with its child bodies, a single part with its type as a string.
    // Children are numbered from 1 and joined with dots, so the third child of the first part gets
    // "1.3". fetch() uses that number as the section to ask for.
    if (body.items[0].kind == Node::List) {
        int n = 0;
        for (const Node& child : body.items) {
            // The first item that is not a list is the multipart subtype; no children follow it.
            if (child.kind != Node::List)
                break;
            const QByteArray sub = QByteArray::number(++n);
            collectAttachments(child, number.isEmpty() ? sub : number + '.' + sub, out);
        }
        return;
    }
    // The fixed fields are type, subtype, parameters, id, description, encoding and size, which
    // puts the encoding at index 5 and the size at 6.
    if (body.items.size() < 7)
        return;
    Part part;
    // A message that is not multipart has its whole body as section 1.
    part.number = number.isEmpty() ? QByteArray("1") : number;
    part.encoding = body.items[5].text.toLower();
    part.encodedSize = body.items[6].text.toLongLong();
    part.name = parameter(body.items[2], "NAME");
    bool attachment = false;
    for (size_t i = 7; i < body.items.size(); ++i) {
        const Node& d = body.items[i];
        // The place of the disposition depends on the part type, so it is recognised by its shape:
        // a string followed by a list or NIL, as in ("attachment" ("FILENAME" "a.zip")).
        if (d.kind == Node::List && d.items.size() == 2 && d.items[0].kind == Node::String &&
            (d.items[1].kind == Node::List || d.items[1].kind == Node::Nil)) {
            attachment = d.items[0].text.toLower() == "attachment";
            const QString file = parameter(d.items[1], "FILENAME");
            // The disposition's file name wins over the NAME of the content type set above.
            if (!file.isEmpty())
                part.name = file;
        }
    }
    if (attachment || !part.name.isEmpty())
        out.push_back(part);
}

// The bytes an attachment decodes to, from its size on the wire (base64 lines of 76
// characters and CRLF carry 57 bytes); the fetch itself counts exactly.
qint64 decodedSize(const Part& part)
{
    // 7800 bytes on the wire give 5700. The figure is an estimate for the message list and is not
    // used as the limit during a fetch.
    return part.encoding == "base64" ? part.encodedSize * 57 / 78 : part.encodedSize;
}

// ---- curl plumbing -----------------------------------------------------------------------

void initCurl()
{
    // A static local runs the global initialisation once, on the first transport created. Later
    // calls see the stored result, so a failure is reported again to each of them.
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw UserError(ConnectFailed);
}

size_t appendTo(char* data, size_t size, size_t count, void* target)
{
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    // curl treats any count other than the one it passed as an error and stops the transfer, so
    // the full size is returned.
    return size * count;
}

// Decodes an attachment into its file as it arrives; stops past the cap.
struct AttachmentSink {
    QFile* file = nullptr;
    bool base64 = false;
    qint64 maxBytes = 0;
    qint64 written = 0;
    // Base64 characters that do not yet make a group of four. Anything left here after the
    // transfer means the attachment was cut short, and fetch() refuses it.
    QByteArray pending;
    bool tooLarge = false;
    bool damaged = false;

    bool write(const QByteArray& bytes)
    {
        // Tested before writing and on decoded bytes, so the file does not grow past the cap even
        // when the server announced a smaller size.
        if (written + bytes.size() > maxBytes) {
            tooLarge = true;
            return false;
        }
        written += bytes.size();
        // A short write, for example on a full disk, sets `damaged` and gives false in one
        // expression.
        return file->write(bytes) == bytes.size() || (damaged = true, false);
    }
    bool take(const char* data, qsizetype size)
    {
        if (!base64)
            return write(QByteArray(data, size));
        // Blanks and line ends are dropped, and any other character outside the base64 alphabet
        // marks the data as damaged.
        for (qsizetype i = 0; i < size; ++i) {
            const char c = data[i];
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')
                pending += c;
            else if (!std::isspace(static_cast<unsigned char>(c)))
                return !(damaged = true);
        }
        // curl cuts the data at arbitrary places, so just complete groups are decoded. With 10
        // characters pending, 8 become 6 bytes and 2 wait for the next call.
        const qsizetype whole = pending.size() - pending.size() % 4;
        if (whole == 0)
            return true;
        const auto decoded =
            QByteArray::fromBase64Encoding(pending.left(whole), QByteArray::AbortOnBase64DecodingErrors);
        pending.remove(0, whole);
        if (!decoded)
            return !(damaged = true);
        return write(*decoded);
    }
    static size_t callback(char* data, size_t size, size_t count, void* self)
    {
        // Returning 0 for a block that had data makes curl end the transfer. The flags then tell
        // fetch() what went wrong.
        return static_cast<AttachmentSink*>(self)->take(data, qsizetype(size * count)) ? size * count : 0;
    }
};

// Produces a message while curl sends it: the head, the attachment in base64 lines,
// the closing boundary.
struct MessageSource {
    QFile* file = nullptr;
    // send() fills it with the message head first; refill() replaces it once curl has taken it
    // completely.
    QByteArray buffer;
    qsizetype pos = 0;
    QByteArray tail;
    bool done = false;
    bool failed = false;

    void refill()
    {
        buffer.clear();
        pos = 0;
        // 57 bytes encode to one line of 76 characters, so a full chunk of 14592 bytes gives
        // exactly 256 lines. As 57 is divisible by 3, no padding appears before the end of the
        // file.
        const QByteArray chunk = file->read(57 * 256);
        if (chunk.isEmpty()) {
            // An empty read means the end of the file or an error. On an error the callback
            // aborts, so a shortened attachment is not sent as a complete message.
            failed = file->error() != QFileDevice::NoError;
            buffer = tail;
            done = true;
            return;
        }
        const QByteArray encoded = chunk.toBase64();
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            buffer += encoded.mid(i, 76) + "\r\n";
    }
    static size_t callback(char* out, size_t size, size_t count, void* self)
    {
        auto* s = static_cast<MessageSource*>(self);
        // Refilled when the buffer is used up. After the tail has been sent `done` stops further
        // reading, the callback returns 0, and curl takes that as the end of the message.
        if (s->pos >= s->buffer.size() && !s->done)
            s->refill();
        if (s->failed)
            return CURL_READFUNC_ABORT;
        const qsizetype n = std::min<qsizetype>(qsizetype(size * count), s->buffer.size() - s->pos);
        std::copy_n(s->buffer.constData() + s->pos, n, out);
        s->pos += n;
        return size_t(n);
    }
};

QByteArray encodeHeaderText(const QString& text)
{
    // A quote forces encoding as well, because send() places the result inside a quoted file name.
    if (isAsciiText(text) && !text.contains(QLatin1Char('"')))
        return text.toLatin1();
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

class InternetTransport : public MailTransport {
public:
    // Checks the settings and makes no connection. inbox_ is built from imapBase_, so imapBase_
    // has to stay declared before it.
    explicit InternetTransport(const InternetMailAccount& account)
        : account_(account), imapBase_(serverBase(account.imapUrl, QStringLiteral("imap"))),
          smtpBase_(serverBase(account.smtpUrl, QStringLiteral("smtp"))), inbox_(imapBase_ + "/INBOX")
    {
        // The folder name is placed between quotes in IMAP commands. The pattern leaves out quotes
        // and backslashes, so the name needs no escaping there.
        static const QRegularExpression folder(QStringLiteral("^[A-Za-z0-9 ._/-]{1,100}$"));
        if (!folder.match(account_.asideFolder).hasMatch())
            throw UserError(QStringLiteral("Неверное имя папки для отложенных сообщений: ") + account_.asideFolder);
        initCurl();
    }
    ~InternetTransport() override { logOff(); }

    void logOn() override
    {
        // Ends an earlier session first, so logging on twice does not leak a handle or keep old
        // message parts.
        logOff();
        imap_ = curl_easy_init();
        if (!imap_)
            throw UserError(ConnectFailed);
        prepare(imap_, imapBase_);
        QByteArray response;
        // The first request makes curl connect and log on, so an unreachable server or a refused
        // password shows up here and not in the middle of an exchange.
        if (!imapRequest(inbox_, "CAPABILITY", &response)) {
            logOff();
            throw UserError(ConnectFailed);
        }
        capabilities_ = response.toUpper().split(' ');
    }

    std::vector<MailMessage> list(const QString& subject) override
    {
        QByteArray search = "UID SEARCH ALL";
        // The server searches for plain ASCII subjects only; for others the whole inbox is listed.
        // Backslashes are doubled before quotes are escaped, since the other order would double
        // the backslashes just added.
        if (isAsciiText(subject) && !subject.isEmpty())
            search = "UID SEARCH SUBJECT \"" + subject.toLatin1().replace('\\', "\\\\").replace('"', "\\\"") + '"';
        QByteArray response;
        if (!imapRequest(inbox_, search, &response))
            throw UserError(ReceiveFailed);
        const std::vector<qint64> uids = searchResults(response);
        std::vector<MailMessage> found;
        // One message at a time, so one the parser cannot read does not hide the others:
        // it is listed without attachments and so put aside.
        for (const qint64 uid : uids) {
            const QByteArray number = QByteArray::number(uid);
            QByteArray structure, head;
            // The header fetch names its section in the URL instead of using a command, so curl
            // delivers the header bytes themselves without the response around them.
            if (!imapRequest(inbox_, "UID FETCH " + number + " (UID BODYSTRUCTURE)", &structure) ||
                !imapRequest(inbox_ + "/;UID=" + number + ";SECTION=HEADER.FIELDS%20(FROM%20SUBJECT%20DATE)", {},
                             &head))
                continue; // gone meanwhile
            const Headers headers = parseHeaders(head);
            // The server's search also finds subjects that merely contain the text, and ALL finds
            // everything, so the exact comparison is made here on the decoded subject.
            if (headers.subject != subject)
                continue;
            std::vector<Part> parts;
            const std::vector<Node> fetched = fetchResults(structure);
            if (const Node* body = fetched.empty() ? nullptr : item(fetched.front(), "BODYSTRUCTURE"))
                collectAttachments(*body, {}, parts);
            MailMessage message;
            message.id = QString::fromLatin1(number);
            message.subject = headers.subject;
            message.sender = headers.from;
            message.sent = headers.date;
            // The order matches the parts stored next, because fetch() uses the attachment's
            // position as the index into them.
            for (const Part& part : parts)
                message.attachments.push_back({part.name, decodedSize(part)});
            parts_[uid] = std::move(parts);
            found.push_back(std::move(message));
        }
        // Oldest first. Messages with equal dates keep the order in which the server listed them.
        std::stable_sort(found.begin(), found.end(),
                         [](const MailMessage& a, const MailMessage& b) { return a.sent < b.sent; });
        return found;
    }

    void fetch(const MailMessage& message, int index, const QString& target, qint64 maxBytes) override
    {
        const qint64 uid = uidOf(message);
        const auto known = parts_.find(uid);
        // Parts are known from list() in the current session. A message removed, put aside or
        // listed before a log-off is refused here.
        if (known == parts_.end() || index < 0 || index >= int(known->second.size()))
            throw UserError(ReceiveFailed);
        const Part& part = known->second[index];
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw UserError(ReceiveFailed);
        AttachmentSink sink;
        sink.file = &file;
        sink.base64 = part.encoding == "base64";
        sink.maxBytes = maxBytes;
        // Besides base64, encodings that leave the bytes unchanged are accepted. Another one, such
        // as quoted-printable, ends in ReceiveFailed without a request, because && stops before
        // it.
        const bool known8bit = sink.base64 || part.encoding == "7bit" || part.encoding == "8bit" ||
                               part.encoding == "binary" || part.encoding.isEmpty();
        const bool received =
            known8bit && imapRequest(inbox_ + "/;UID=" + QByteArray::number(uid) + ";SECTION=" + part.number, {},
                                     nullptr, &AttachmentSink::callback, &sink);
        file.close();
        // A successful transfer is not enough: leftover base64 characters also mean a damaged
        // attachment. The target file is deleted, so callers find either a complete file or none.
        if (!received || sink.tooLarge || sink.damaged || !sink.pending.isEmpty()) {
            if (sink.tooLarge)
                qWarning("mail: attachment of message %lld is larger than %lld bytes", uid, maxBytes);
            QFile::remove(target);
            throw UserError(ReceiveFailed);
        }
    }

    void remove(const MailMessage& message) override
    {
        const QByteArray uid = QByteArray::number(uidOf(message));
        // Deleting in IMAP takes two steps, a mark and an expunge. With UIDPLUS the expunge names
        // this message; the plain EXPUNGE also removes other messages in the inbox that carry the
        // mark.
        const bool done = imapRequest(inbox_, "UID STORE " + uid + " +FLAGS.SILENT (\\Deleted)") &&
                          imapRequest(inbox_, capabilities_.contains("UIDPLUS") ? "UID EXPUNGE " + uid : "EXPUNGE");
        // A failed deletion is logged and not thrown, so the caller carries on with the exchange.
        if (!done)
            qWarning("mail: message %s could not be deleted", uid.constData());
        parts_.erase(uidOf(message));
    }

    void putAside(const MailMessage& message) override
    {
        const QByteArray uid = QByteArray::number(uidOf(message));
        const QByteArray folder = '"' + account_.asideFolder.toLatin1() + '"';
        imapRequest(inbox_, "CREATE " + folder); // fails when it exists already
        // When MOVE is announced but fails, control falls through to the copy below.
        if (capabilities_.contains("MOVE") && imapRequest(inbox_, "UID MOVE " + uid + ' ' + folder)) {
            parts_.erase(uidOf(message));
            return;
        }
        // Without MOVE: copy, then delete. A message that cannot be kept is still
        // deleted so it does not come back at every exchange.
        if (!imapRequest(inbox_, "UID COPY " + uid + ' ' + folder))
            qWarning("mail: message %s could not be put aside; it is deleted", uid.constData());
        // Also forgets the message's parts, as the MOVE branch does itself.
        remove(message);
    }

    void send(const QString& to, const QString& subject, const QString& attachment) override
    {
        // A malformed recipient gives the same message as one the server rejects, without
        // connecting.
        if (!isMailAddress(to))
            throw UserError(NoSuchAddress);
        QFile file(attachment);
        if (!isMailAddress(account_.ownAddress) || !file.open(QIODevice::ReadOnly))
            throw UserError(SendFailed);
        // A new random boundary for each message keeps it from occurring in the content.
        const QByteArray boundary = "velaris-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
        // The receiver sees the file name without the local directories.
        const QByteArray name = encodeHeaderText(attachment.section(QLatin1Char('/'), -1));
        MessageSource source;
        source.file = &file;
        // The head ends with the attachment's headers and a blank line, so the base64 lines from
        // refill() follow directly as the body of that part.
        source.buffer = "From: <" + account_.ownAddress.toLatin1() + ">\r\n" + "To: <" + to.toLatin1() + ">\r\n" +
                        "Subject: " + encodeHeaderText(subject) + "\r\n" +
                        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n" +
                        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() +
                        "@velaris>\r\n" + "MIME-Version: 1.0\r\n" + "Content-Type: multipart/mixed; boundary=\"" +
                        boundary + "\"\r\n\r\n" + "--" + boundary + "\r\n" +
                        "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        QStringLiteral("Пакет обмена между отделами.").toUtf8().toBase64() + "\r\n--" + boundary +
                        "\r\n" + "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n" +
                        "Content-Transfer-Encoding: base64\r\n" + "Content-Disposition: attachment; filename=\"" +
                        name + "\"\r\n\r\n";
        // Can start with the dashes straight away because every line from refill() already ends
        // with a line break.
        source.tail = "--" + boundary + "--\r\n";

        CURL* smtp = curl_easy_init();
        if (!smtp)
            throw UserError(SendFailed);
        prepare(smtp, smtpBase_);
        // curl copies string options, so the temporaries below are fine, but it does not copy this
        // list. The list must live until the transfer is over and is freed after the handle.
        curl_slist* recipients = curl_slist_append(nullptr, ("<" + to.toLatin1() + ">").constData());
        curl_easy_setopt(smtp, CURLOPT_URL, smtpBase_.constData());
        curl_easy_setopt(smtp, CURLOPT_MAIL_FROM, ("<" + account_.ownAddress.toLatin1() + ">").constData());
        curl_easy_setopt(smtp, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(smtp, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(smtp, CURLOPT_READFUNCTION, &MessageSource::callback);
        curl_easy_setopt(smtp, CURLOPT_READDATA, &source);
        const CURLcode result = curl_easy_perform(smtp);
        // curl writes "RCPT failed" when the server refuses the recipient. This is the one failure
        // shown as an unknown address; the rest become SendFailed.
        const bool unknownAddress = result != CURLE_OK && QByteArray(error_).startsWith("RCPT failed");
        if (result != CURLE_OK)
            qWarning("mail: sending failed: %s", error_[0] ? error_ : curl_easy_strerror(result));
        // Handle and list are released before the throws below, so neither leaks on an error.
        curl_easy_cleanup(smtp);
        curl_slist_free_all(recipients);
        if (unknownAddress)
            throw UserError(NoSuchAddress);
        if (result != CURLE_OK || source.failed)
            throw UserError(SendFailed);
    }

    void logOff() override
    {
        // May be called without a session; logOn() and the destructor rely on that.
        if (imap_)
            curl_easy_cleanup(imap_); // says LOGOUT
        imap_ = nullptr;
        // The next session has to call list() again before it can fetch.
        parts_.clear();
    }

private:
    // The options of every request: the account, TLS, time limits.
    void prepare(CURL* curl, const QByteArray& base)
    {
        // Keeps curl from using signals for its timeouts, which matters in a program with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(curl, CURLOPT_USERNAME, account_.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, account_.password.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps,smtp,smtps");
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
        // Gives up when less than one byte per second arrives for 120 seconds. There is no limit
        // on the total time, so a large package on a slow line can finish.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
        // With the plain schemes the connection starts unencrypted and must switch to TLS before
        // the log-on. On this machine itself TLS is tried but not required.
        if (!base.startsWith("imaps://") && !base.startsWith("smtps://"))
            curl_easy_setopt(curl, CURLOPT_USE_SSL, isLoopback(base) ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
        // With no file configured curl uses its default certificates.
        if (!account_.caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, account_.caFile.toUtf8().constData());
    }

    // One request on the IMAP connection: a command of our own (`custom`), or with
    // `custom` empty the fetch the URL names. The untagged responses or the fetched
    // bytes go to `response` or to `write`.
    bool imapRequest(const QByteArray& url, const QByteArray& custom, QByteArray* response = nullptr,
                     curl_write_callback write = nullptr, void* sink = nullptr)
    {
        if (!imap_)
            return false;
        // Takes output nobody asked for; without a target curl's default would print it to
        // standard output. It must live until the request is done.
        QByteArray ignored;
        error_[0] = 0;
        curl_easy_setopt(imap_, CURLOPT_URL, url.constData());
        // Options stay set on the reused handle, so a null pointer is needed to clear the command
        // of the previous request. The same holds for the write function and its target, which are
        // set again on each call.
        curl_easy_setopt(imap_, CURLOPT_CUSTOMREQUEST,
                         custom.isEmpty() ? static_cast<const char*>(nullptr) : custom.constData());
        curl_easy_setopt(imap_, CURLOPT_WRITEFUNCTION, write ? write : &appendTo);
        curl_easy_setopt(imap_, CURLOPT_WRITEDATA, write ? sink : (response ? response : &ignored));
        const CURLcode result = curl_easy_perform(imap_);
        // Logs the first word of the command, so subjects and folder names stay out of the log.
        if (result != CURLE_OK)
            qWarning("mail: %s: %s", custom.isEmpty() ? "fetch" : custom.split(' ').first().constData(),
                     error_[0] ? error_ : curl_easy_strerror(result));
        return result == CURLE_OK;
    }

    static qint64 uidOf(const MailMessage& message)
    {
        // list() writes the UID into the id as decimal text. An id that is no positive number did
        // not come from there and is refused.
        bool ok = false;
        const qint64 uid = message.id.toLongLong(&ok);
        if (!ok || uid <= 0)
            throw UserError(ReceiveFailed);
        return uid;
    }

    InternetMailAccount account_;
    QByteArray imapBase_;
    QByteArray smtpBase_;
    QByteArray inbox_;
    CURL* imap_ = nullptr;
    QList<QByteArray> capabilities_;
    // Filled by list() and keyed by UID; an entry goes when its message is removed or put aside,
    // and the rest at log-off.
    std::map<qint64, std::vector<Part>> parts_;
    // Shared by the IMAP and SMTP handles, so its text must be read before the next request
    // overwrites it.
    char error_[CURL_ERROR_SIZE] = {};
};

} // namespace

QString readMailPassword(const QString& file)
{
    struct stat info {};
    // stat() follows symbolic links, so a link to a regular file is accepted, while a directory or
    // device is reported as not found.
    if (file.isEmpty() || ::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        throw UserError(QStringLiteral("Не найден файл пароля почты: ") + file);
    // One permission bit for the group or others is enough to refuse: mode 0640 fails, 0600
    // passes.
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        throw UserError(QStringLiteral("Файл пароля почты доступен другим пользователям: ") + file +
                        QStringLiteral(". Оставьте доступ только владельцу (chmod 600)."));
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw UserError(QStringLiteral("Не удалось прочитать файл пароля почты: ") + file);
    // Uses the first line, at most 4096 bytes of it. Just the line ends are cut off below, so
    // blanks at the start or end count as part of the password.
    QByteArray line = in.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        throw UserError(QStringLiteral("Файл пароля почты пуст: ") + file);
    return QString::fromUtf8(line);
}

std::unique_ptr<MailTransport> makeInternetTransport(const InternetMailAccount& account)
{
    return std::make_unique<InternetTransport>(account);
}

std::unique_ptr<MailTransport> openInternetTransport(const Registry& registry, const QString& ownAddress)
{
    auto setting = [&](const char* key) {
        return registry.readText(Hive::Machine, QString::fromLatin1(key)).trimmed();
    };
    InternetMailAccount account;
    account.imapUrl = setting(mailkey::ImapUrl);
    // Without an IMAP server internet mail counts as not configured. The caller gets a null
    // pointer and must test for it; this is no error.
    if (account.imapUrl.isEmpty())
        return nullptr;
    account.smtpUrl = setting(mailkey::SmtpUrl);
    account.user = setting(mailkey::User);
    const QString passwordFile = setting(mailkey::PasswordFile);
    // Collects the names of the missing settings so that one message lists them together.
    QStringList missing;
    for (const auto& [key, value] :
         {std::pair{mailkey::SmtpUrl, account.smtpUrl}, std::pair{mailkey::User, account.user},
          std::pair{mailkey::PasswordFile, passwordFile}})
        if (value.isEmpty())
            missing << QString::fromLatin1(key);
    if (!missing.isEmpty())
        throw UserError(QStringLiteral("В настройках компьютера не указаны параметры почты: ") +
                        missing.join(QStringLiteral(", ")));
    // The password file is opened after the check above, so an incomplete configuration is
    // reported first.
    account.password = readMailPassword(passwordFile);
    account.ownAddress = ownAddress;
    account.caFile = setting(mailkey::CaFile);
    account.asideFolder = setting(mailkey::AsideFolder);
    if (account.asideFolder.isEmpty())
        account.asideFolder = DefaultAsideFolder;
    return makeInternetTransport(account);
}

} // namespace velaris
