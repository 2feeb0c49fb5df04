#!/usr/bin/env python3
"""A small SMTP + IMAP server for the mail transport tests (standard library only).

Mailboxes live on disk: ROOT/<user>/<folder>/<uid>.eml, so a test can look at what
arrived where. SMTP delivers to the INBOX of the recipient's local part; IMAP speaks
the commands the transport uses (CAPABILITY, AUTHENTICATE PLAIN, LOGIN, SELECT,
UID SEARCH/FETCH/STORE/COPY/MOVE/EXPUNGE, EXPUNGE, CREATE, NOOP, LOGOUT).

Usage: mail_server.py ROOT USER:PASSWORD... [--no-move] [--tls=CERT,KEY]
--tls speaks TLS from the first byte (smtps, imaps). Prints "SMTP <port> IMAP <port>"
once both listen on loopback.
"""
import base64
import email
import os
import re
import socketserver
import ssl
import sys
import threading

ROOT = sys.argv[1]
USERS = dict(a.split(":", 1) for a in sys.argv[2:] if not a.startswith("--"))
MOVE = "--no-move" not in sys.argv
TLS = next((a[len("--tls="):].split(",") for a in sys.argv if a.startswith("--tls=")), None)
LOCK = threading.Lock()
DELETED = set()  # (user, folder, uid) marked \Deleted


def folder_path(user, folder):
    return os.path.join(ROOT, user, folder)


def uids(user, folder):
    path = folder_path(user, folder)
    if not os.path.isdir(path):
        return []
    return sorted(int(n[:-4]) for n in os.listdir(path) if n.endswith(".eml"))


def store(user, folder, raw):
    path = folder_path(user, folder)
    os.makedirs(path, exist_ok=True)
    counter = os.path.join(path, ".next")
    uid = int(open(counter).read()) if os.path.exists(counter) else 1
    with open(os.path.join(path, "%d.eml" % uid), "wb") as f:
        f.write(raw)
    with open(counter, "w") as f:
        f.write(str(uid + 1))
    return uid


def read_message(user, folder, uid):
    with open(os.path.join(folder_path(user, folder), "%d.eml" % uid), "rb") as f:
        return f.read()


class Lines(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text if isinstance(text, bytes) else text.encode() + b"\r\n")
        self.wfile.flush()

    def line(self):
        raw = self.rfile.readline(1 << 20)
        if not raw:
            raise EOFError
        return raw.rstrip(b"\r\n").decode("utf-8", "replace")

    def sasl_plain(self, words, prompt):
        """The name and password of "AUTH PLAIN [response]": after a prompt when not given."""
        if len(words) < 2:
            self.send(prompt)
            words = words + [self.line()]
        return plain_login(words[1])


def valid_login(name, password):
    return name in USERS and USERS[name] == password


def plain_login(b64):
    try:
        parts = base64.b64decode(b64).split(b"\0")
        return parts[1].decode(), parts[2].decode()
    except Exception:
        return None, None


class Smtp(Lines):
    def handle(self):
        self.send("220 localhost ESMTP test")
        user, rcpts = None, []
        try:
            while True:
                cmd = self.line()
                verb = cmd.split(" ", 1)[0].upper()
                if verb in ("EHLO", "HELO"):
                    self.send("250-localhost\r\n250-AUTH PLAIN\r\n250 8BITMIME")
                elif verb == "AUTH":
                    if valid_login(*self.sasl_plain(cmd.split(" ")[1:], "334 ")):
                        user = True
                        self.send("235 2.7.0 Authentication successful")
                    else:
                        self.send("535 5.7.8 Authentication failed")
                elif verb == "MAIL":
                    rcpts = []
                    self.send("250 OK" if user else "530 5.7.0 Authentication required")
                elif verb == "RCPT":
                    m = re.search(r"<([^>@]*)(@[^>]*)?>", cmd)
                    if m and os.path.isdir(os.path.join(ROOT, m.group(1))):
                        rcpts.append(m.group(1))
                        self.send("250 OK")
                    else:
                        self.send("550 5.1.1 No such user")
                elif verb == "DATA":
                    self.send("354 End data with <CR><LF>.<CR><LF>")
                    data = bytearray()
                    while True:
                        raw = self.rfile.readline(1 << 20)
                        if raw in (b".\r\n", b""):
                            break
                        data += raw[1:] if raw.startswith(b"..") else raw
                    with LOCK:
                        for r in rcpts:
                            store(r, "INBOX", bytes(data))
                    self.send("250 OK queued")
                elif verb == "QUIT":
                    self.send("221 Bye")
                    return
                else:
                    self.send("250 OK" if verb in ("RSET", "NOOP") else "502 Not implemented")
        except (EOFError, ConnectionError):
            pass  # the client went away


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def nstring(value):
    return "NIL" if value is None else quote(value)


def params(part, header):
    items = part.get_params(header=header) or []
    pairs = [(k, v) for k, v in items[1:]]
    if not pairs:
        return "NIL"
    return "(" + " ".join(quote(k.upper()) + " " + quote(email.utils.collapse_rfc2231_value(v)) for k, v in pairs) + ")"


def payload_bytes(part):
    return part.get_payload().encode("ascii", "surrogateescape")


def structure(part):
    if part.is_multipart():
        children = "".join(structure(p) for p in part.get_payload())
        return "(%s %s %s NIL NIL NIL)" % (children, quote(part.get_content_subtype()), params(part, "content-type"))
    main, sub = part.get_content_maintype(), part.get_content_subtype()
    body = payload_bytes(part)
    fields = "%s %s %s NIL NIL %s %d" % (quote(main), quote(sub), params(part, "content-type"),
                                         quote(part.get("Content-Transfer-Encoding", "7bit")), len(body))
    if main == "text":
        fields += " %d" % body.count(b"\n")
    disposition = part.get_content_disposition()
    disp = "NIL" if disposition is None else "(%s %s)" % (quote(disposition), params(part, "content-disposition"))
    return "(%s NIL %s NIL NIL)" % (fields, disp)


def section_bytes(msg, raw, section):
    if section == "":
        return raw
    if section.startswith("HEADER.FIELDS"):
        wanted = [w.lower() for w in re.findall(r"[\w-]+", section[len("HEADER.FIELDS"):])]
        head = raw.split(b"\r\n\r\n", 1)[0].split(b"\r\n")
        out, keep = [], False
        for h in head:
            if h[:1] in (b" ", b"\t"):
                if keep:
                    out.append(h)
                continue
            keep = h.split(b":", 1)[0].decode().strip().lower() in wanted
            if keep:
                out.append(h)
        return b"\r\n".join(out) + b"\r\n\r\n"
    part = msg
    for n in section.split("."):
        part = part.get_payload()[int(n) - 1] if part.is_multipart() else part
    return payload_bytes(part)


def parse_set(text, all_uids):
    chosen = set()
    top = max(all_uids) if all_uids else 0
    for piece in text.split(","):
        a, _, b = piece.partition(":")
        lo = top if a == "*" else int(a)
        hi = lo if not b else (top if b == "*" else int(b))
        chosen.update(u for u in all_uids if min(lo, hi) <= u <= max(lo, hi))
    return sorted(chosen)


def tokens(text):
    return re.findall(r'"(?:[^"\\]|\\.)*"|\([^)]*\)|\S+', text)


def unquote(token):
    if token.startswith('"'):
        return re.sub(r"\\(.)", r"\1", token[1:-1])
    return token


class Imap(Lines):
    def handle(self):
        self.user, self.folder = None, None
        self.send("* OK IMAP4rev1 test server ready")
        try:
            while True:
                cmd = self.line()
                tag, _, rest = cmd.partition(" ")
                verb, _, args = rest.partition(" ")
                verb = verb.upper()
                if verb == "UID":
                    verb, _, args = args.partition(" ")
                    verb = "UID " + verb.upper()
                with LOCK:
                    result = self.dispatch(tag, verb, args)
                if result is None:
                    return
                self.send(tag + " " + result)
        except (EOFError, ConnectionError):
            pass  # the client went away

    def dispatch(self, tag, verb, args):
        caps = "IMAP4rev1 AUTH=PLAIN UIDPLUS" + (" MOVE" if MOVE else "")
        if verb == "CAPABILITY":
            self.send("* CAPABILITY " + caps)
            return "OK CAPABILITY completed"
        if verb == "NOOP":
            return "OK NOOP completed"
        if verb == "LOGOUT":
            self.send("* BYE")
            self.send(tag + " OK LOGOUT completed")
            return None
        if verb in ("AUTHENTICATE", "LOGIN"):
            if verb == "AUTHENTICATE":
                name, password = self.sasl_plain(args.split(" "), "+ ")
            else:
                name, password = [unquote(t) for t in tokens(args)][:2]
            if valid_login(name, password):
                self.user = name
                return "OK [CAPABILITY %s] Logged in" % caps
            return "NO [AUTHENTICATIONFAILED] Invalid credentials"
        if self.user is None:
            return "BAD Log in first"
        if verb in ("SELECT", "EXAMINE"):
            folder = unquote(args.strip())
            if not os.path.isdir(folder_path(self.user, folder)) and folder != "INBOX":
                return "NO No such mailbox"
            os.makedirs(folder_path(self.user, folder), exist_ok=True)
            self.folder = folder
            self.send("* FLAGS (\\Deleted \\Seen)")
            self.send("* %d EXISTS" % len(uids(self.user, folder)))
            self.send("* OK [UIDVALIDITY 1] UIDs valid")
            return "OK [READ-WRITE] SELECT completed"
        if verb == "CREATE":
            path = folder_path(self.user, unquote(args.strip()))
            if os.path.isdir(path):
                return "NO [ALREADYEXISTS] Mailbox exists"
            os.makedirs(path)
            return "OK CREATE completed"
        if self.folder is None:
            return "BAD Select a mailbox first"
        present = uids(self.user, self.folder)
        if verb == "UID SEARCH":
            words = tokens(args)
            if words[:1] and words[0].upper() == "CHARSET":
                words = words[2:]
            found = present
            if words[:1] and words[0].upper() == "SUBJECT":
                needle = unquote(words[1]).lower()
                found = [u for u in present if needle in self.subject(u).lower()]
            self.send("* SEARCH" + "".join(" %d" % u for u in found))
            return "OK SEARCH completed"
        if verb == "UID FETCH":
            chosen, _, items = args.partition(" ")
            for uid in parse_set(chosen, present):
                self.fetch(present.index(uid) + 1, uid, items)
            return "OK FETCH completed"
        if verb == "UID STORE":
            chosen, _, change = args.partition(" ")
            for uid in parse_set(chosen, present):
                key = (self.user, self.folder, uid)
                if "\\DELETED" in change.upper():
                    (DELETED.discard if change.startswith("-") else DELETED.add)(key)
            return "OK STORE completed"
        if verb in ("UID COPY", "UID MOVE"):
            chosen, _, target = args.partition(" ")
            target = unquote(target.strip())
            if verb == "UID MOVE" and not MOVE:
                return "BAD MOVE is not supported"
            if not os.path.isdir(folder_path(self.user, target)):
                return "NO [TRYCREATE] No such mailbox"
            for uid in parse_set(chosen, present):
                store(self.user, target, read_message(self.user, self.folder, uid))
                if verb == "UID MOVE":
                    self.expunge([uid])
            return "OK %s completed" % verb
        if verb in ("EXPUNGE", "UID EXPUNGE"):
            allowed = parse_set(args.strip(), present) if verb == "UID EXPUNGE" else present
            self.expunge([u for u in allowed if (self.user, self.folder, u) in DELETED])
            return "OK EXPUNGE completed"
        return "BAD Unknown command"

    def expunge(self, chosen):
        for uid in chosen:
            seq = uids(self.user, self.folder).index(uid) + 1
            os.remove(os.path.join(folder_path(self.user, self.folder), "%d.eml" % uid))
            DELETED.discard((self.user, self.folder, uid))
            self.send("* %d EXPUNGE" % seq)

    def subject(self, uid):
        msg = email.message_from_bytes(read_message(self.user, self.folder, uid))
        return str(email.header.make_header(email.header.decode_header(msg.get("Subject", ""))))

    def fetch(self, seq, uid, items):
        raw = read_message(self.user, self.folder, uid)
        msg = email.message_from_bytes(raw)
        out = [b"UID %d" % uid]
        for item in re.findall(r"BODY(?:\.PEEK)?\[[^\]]*\]|[A-Z0-9.]+", items.upper()):
            if item == "BODYSTRUCTURE":
                out.append(b"BODYSTRUCTURE " + structure(msg).encode())
            elif item == "RFC822.SIZE":
                out.append(b"RFC822.SIZE %d" % len(raw))
            elif item.startswith("BODY"):
                section = item[item.index("[") + 1:-1]
                data = section_bytes(msg, raw, section)
                out.append(b"BODY[%s] {%d}\r\n" % (section.encode(), len(data)) + data)
        self.send(b"* %d FETCH (" % seq + b" ".join(out) + b")\r\n")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
    context = None

    def get_request(self):
        sock, address = self.socket.accept()
        return (self.context.wrap_socket(sock, server_side=True) if self.context else sock), address

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError)):
            super().handle_error(request, client_address)


def main():
    smtp = Server(("127.0.0.1", 0), Smtp)
    imap = Server(("127.0.0.1", 0), Imap)
    if TLS:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(TLS[0], TLS[1])
        smtp.context = imap.context = context
    for s in (smtp, imap):
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("SMTP %d IMAP %d" % (smtp.server_address[1], imap.server_address[1]), flush=True)
    sys.stdin.read()  # runs until the test closes its end


if __name__ == "__main__":
    main()
