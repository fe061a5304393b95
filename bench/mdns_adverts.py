"""DNS-SD adverts of wavedesk-send serve, as a browser on another host of
the LAN sees them: the time from serve's start to its services resolving
there (SRV, TXT and address answered), and from its stop (SIGTERM) to their
removal, against avahi-publish (avahi-utils) publishing the same service
with the same TXT record through the same daemon, started and stopped the
same way: the daemon's own tool doing the same work.

  bench/mdns_adverts.py [--runs R]

On a LAN of the tests' own (tests/e2e/harness/test_lan.py: network
namespaces on a bridge, each host with its own D-Bus and avahi-daemon);
the browser is python3-zeroconf (tests/e2e/harness/mdns_browser.py). The
two take turns, R runs each, each under a name of its own; printed: each
run's figures, the medians and the ratios (serve / avahi-publish). Needs
the host build (scripts/build.sh host), root, and the packages
scripts/install-deps.sh installs.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.scpi_server import LISTENING  # noqa: E402
from harness.serial_line import PtyPair  # noqa: E402
from harness.test_lan import TestLan  # noqa: E402
from harness.util import wait_until  # noqa: E402
from harness.zeroconf_browser import Browser  # noqa: E402

SENDER = Path(os.environ.get("WAVEDESK_SEND", REPO / "build" / "host" / "wavedesk-send"))
TYPE = "_scpi-raw._tcp"
PORT = 5025


def txt(serial):
    return ["txtvers=1", "Manufacturer=wavedesk", "Model=wavedesk-send", f"SerialNumber={serial}",
            "FirmwareVersion=0"]


def one_run(lan, browser, start, name):
    """Seconds from start to resolved, and from stop to removed."""
    began = time.monotonic()
    process = start()
    try:
        resolved = browser.resolved(name, [TYPE], timeout=20)[TYPE]
        up = resolved["t"] - began
    finally:
        stopped = time.monotonic()
        process.terminate()
        process.wait(10)
    gone = browser.until(lambda e: e["event"] == "removed" and e["name"].startswith(name + "._"), 10, f"{name} gone")
    return up, gone["t"] - stopped


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder, TestLan(Path(folder), ["srv", "browser"]) as lan:
        for role in ("srv", "browser"):
            lan[role].start_daemons()
        pair = PtyPair(Path(folder) / "serial", Path(folder) / "socat.log").start()
        browser = Browser(lan["browser"], [TYPE], seconds=600)
        figures = {"serve": [], "avahi-publish": []}
        try:
            for run in range(args.runs):
                serial = f"BENCH-{run}"
                logs = [open(Path(folder) / f"serve-{run}.{k}", "wb") for k in ("out", "err")]

                def serve():
                    return lan["srv"].popen([SENDER, "--port", pair.app, "serve", "--listen", f"0.0.0.0:{PORT}",
                                             "--serial", serial], cwd=folder, stdout=logs[0], stderr=logs[1])
                serve_figures = one_run(lan, browser, serve, f"wavedesk {serial}")
                wait_until(lambda: any(LISTENING.match(l) for l in
                                       (Path(folder) / f"serve-{run}.out").read_text().splitlines()), 5,
                           "serve's listening line")
                for log in logs:
                    log.close()

                def publish():
                    return lan["srv"].popen(["avahi-publish", "-s", f"base {serial}", TYPE, str(PORT), *txt(serial)],
                                            stdout=open(os.devnull, "wb"), stderr=open(os.devnull, "wb"))
                base_figures = one_run(lan, browser, publish, f"base {serial}")
                figures["serve"].append(serve_figures)
                figures["avahi-publish"].append(base_figures)
                print(f"run {run + 1}: serve {serve_figures[0]:.3f} s up, {serve_figures[1] * 1000:.1f} ms down; "
                      f"avahi-publish {base_figures[0]:.3f} s up, {base_figures[1] * 1000:.1f} ms down", flush=True)
        finally:
            browser.stop()
            pair.stop()
    med = {k: (statistics.median(u for u, _ in v), statistics.median(d for _, d in v)) for k, v in figures.items()}
    print(f"median start to resolved at the browser: serve {med['serve'][0]:.3f} s, "
          f"avahi-publish {med['avahi-publish'][0]:.3f} s, ratio {med['serve'][0] / med['avahi-publish'][0]:.2f}")
    print(f"median stop to removed at the browser: serve {med['serve'][1] * 1000:.1f} ms, "
          f"avahi-publish {med['avahi-publish'][1] * 1000:.1f} ms, "
          f"ratio {med['serve'][1] / med['avahi-publish'][1]:.2f}")


if __name__ == "__main__":
    main()
