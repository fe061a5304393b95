"""A raw HTTP client for the web page's tests: requests written byte for
byte (as a hostile or odd peer would), answers read whole by their
Content-Length, an event stream's events read as they come."""
import json
import re
import socket

from .util import HarnessError

STATUS = re.compile(rb"^HTTP/1\.[01] (\d{3}) ")


def request_bytes(method, path, host="127.0.0.1", fields=(), body=None, version="1.1", length=True):
    """A request: its line, Host (none when host is None), `fields`, a
    Content-Length for a body (unless `length` is False), then the body."""
    lines = [f"{method} {path} HTTP/{version}"]
    if host is not None:
        lines.append(f"Host: {host}")
    lines += list(fields)
    data = b"" if body is None else (body.encode() if isinstance(body, str) else body)
    if body is not None and length:
        lines.append(f"Content-Length: {len(data)}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + data


class Answer:
    def __init__(self, head, body):
        self.head, self.body = head, body
        self.status = int(STATUS.match(head).group(1))
        self.fields = {}
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.decode("latin-1").partition(":")
            self.fields.setdefault(name.strip().lower(), value.strip())

    def json(self):
        return json.loads(self.body)


def read_answer(sock, buffer=b""):
    """One answer (a 100 Continue skipped); gives it and the bytes after it."""
    while True:
        while b"\r\n\r\n" not in buffer:
            chunk = sock.recv(65536)
            if not chunk:
                raise HarnessError(f"the server closed the connection after {buffer[:200]!r}")
            buffer += chunk
        head, buffer = buffer.split(b"\r\n\r\n", 1)
        if STATUS.match(head).group(1) != b"100":
            break
    answer = Answer(head, b"")
    length = int(answer.fields.get("content-length", "0"))
    while len(buffer) < length:
        chunk = sock.recv(65536)
        if not chunk:
            raise HarnessError("the server closed the connection inside an answer")
        buffer += chunk
    answer.body, rest = buffer[:length], buffer[length:]
    return answer, rest


def exchange(host, port, data, timeout=5):
    """Sends `data` on a fresh connection and reads one answer."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(data)
        return read_answer(s)[0]


def call(host, port, method, path, body=None, fields=(), host_field=None):
    """A request as a script would send it: JSON body with its type."""
    fields = list(fields) + (["Content-Type: application/json"] if body is not None else [])
    data = request_bytes(method, path, host=host_field or f"{host}:{port}", fields=fields,
                         body=None if body is None else json.dumps(body))
    return exchange(host, port, data)


class EventStream:
    """GET /api/events on a connection of its own; events() gives the
    state events come so far, each as its JSON."""

    def __init__(self, host, port, timeout=5):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.sock.sendall(request_bytes("GET", "/api/events", host=f"{host}:{port}"))
        self.buffer = b""
        while b"\r\n\r\n" not in self.buffer:
            self.buffer += self.sock.recv(65536)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        self.answer = Answer(head, b"")

    def read_event(self, timeout=5):
        """The next event or comment, as text (without its blank line)."""
        self.sock.settimeout(timeout)
        while b"\n\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise HarnessError("the event stream ended")
            self.buffer += chunk
        event, self.buffer = self.buffer.split(b"\n\n", 1)
        return event.decode()

    def next_state(self, timeout=5):
        while True:
            event = self.read_event(timeout)
            if event.startswith("event: state\n"):
                return json.loads("".join(l[6:] for l in event.splitlines() if l.startswith("data: ")))

    def close(self):
        self.sock.close()
