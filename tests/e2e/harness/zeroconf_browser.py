"""A zeroconf browser (mdns_browser.py) on a host of a test LAN, its events
read as they come: what the tests and the benchmark see of the adverts."""
import json
import queue
import subprocess
import threading
import time
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "mdns_browser.py"


class Browser:
    """mdns_browser.py on a host of the LAN; its events in a queue."""

    def __init__(self, host, types, seconds=60):
        self.process = host.popen(["/usr/bin/python3", SCRIPT, host.address, seconds, *types],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self.next(15)
        assert first and first["event"] == "browsing", (first, self.process.stderr.read())

    def _read(self):
        for text in self.process.stdout:
            self.events.put(json.loads(text))
        self.events.put(None)

    def next(self, timeout):
        try:
            return self.events.get(timeout=timeout)
        except queue.Empty:
            return None

    def until(self, wanted, timeout, what):
        """Events until `wanted(event)` is true for one; returns it."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            event = self.next(max(0.01, deadline - time.monotonic()))
            if event is None:
                continue
            seen.append(event)
            if wanted(event):
                return event
        raise AssertionError(f"the browser saw no {what} within {timeout} s; it saw {seen}")

    def resolved(self, name, types, timeout=15):
        found = {}
        while set(found) != set(types):
            event = self.until(lambda e: e["event"] == "resolved" and e["name"].startswith(name + "._")
                               and e["type"] in types, timeout, f"{name!r} resolved as {types}")
            found[event["type"]] = event
        return found

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(5)
