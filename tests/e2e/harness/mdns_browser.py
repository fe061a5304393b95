#!/usr/bin/python3
"""Browses DNS-SD service types with python3-zeroconf, as a user's tool on
another machine of the LAN would, and prints each event as one JSON line:

    mdns_browser.py ADDRESS SECONDS TYPE...

{"event": "browsing"} once it listens; then per instance {"event":
"resolved", "type", "name", "port", "txt", "server", "addresses", "t"} when
its SRV, TXT and address have been answered, and {"event": "removed",
"type", "name", "t"} when a goodbye or expiry drops it; `t` is
time.monotonic() (one clock for every namespace). It asks QM (multicast)
questions only, so that it can share UDP 5353 with a daemon in its
namespace, and ends by itself after SECONDS."""
import json
import queue
import sys
import time

from zeroconf import DNSQuestionType, IPVersion, ServiceBrowser, ServiceInfo, ServiceStateChange, Zeroconf


def emit(record):
    print(json.dumps(record), flush=True)


def main():
    address, seconds, types = sys.argv[1], float(sys.argv[2]), [f"{t}.local." for t in sys.argv[3:]]
    zc = Zeroconf(interfaces=[address], ip_version=IPVersion.V4Only)
    events = queue.Queue()
    ServiceBrowser(zc, types, question_type=DNSQuestionType.QM,
                   handlers=[lambda zeroconf, service_type, name, state_change:
                             events.put((service_type, name, state_change, time.monotonic()))])
    emit({"event": "browsing"})
    end = time.monotonic() + seconds
    try:
        while time.monotonic() < end:
            try:
                service_type, name, change, at = events.get(timeout=0.1)
            except queue.Empty:
                continue
            short = service_type[:-len(".local.")]
            if change is ServiceStateChange.Removed:
                emit({"event": "removed", "type": short, "name": name, "t": at})
                continue
            info = ServiceInfo(service_type, name)
            if not info.request(zc, 3000, question_type=DNSQuestionType.QM):
                emit({"event": "unresolved", "type": short, "name": name, "t": at})
                continue
            txt = {k.decode(): (v.decode() if v is not None else None) for k, v in info.properties.items()}
            emit({"event": "resolved", "type": short, "name": name, "port": info.port, "txt": txt,
                  "txt_order": [entry.split(b"=")[0].decode() for entry in _entries(info.text)],
                  "server": info.server, "addresses": info.parsed_addresses(), "t": time.monotonic()})
    finally:
        zc.close()


def _entries(text):
    """The TXT record's strings, in their order on the wire."""
    out, i = [], 0
    while i < len(text):
        length = text[i]
        out.append(text[i + 1:i + 1 + length])
        i += 1 + length
    return out


if __name__ == "__main__":
    main()
