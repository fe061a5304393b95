"""Loopback addresses and ports free just now, so that runs side by side
each have their own: an address in 127.0.0.0/8 of the run's own, a port
free there for TCP and UDP both (the portmapper's, `serve --vxi11
--portmapper-port`), a run of free ports, and an address whose port 111 is
free (for clients that ask no other, as pyvisa)."""
import random
import socket

from .util import HarnessError


def random_loopback():
    return f"127.{random.randint(1, 254)}.{random.randint(0, 255)}.{random.randint(1, 254)}"


def free_portmapper_port(host, tries=50):
    """A port free on `host` for TCP and UDP both, just now."""
    for _ in range(tries):
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as tcp, \
                socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            tcp.bind((host, 0))
            try:
                udp.bind((host, tcp.getsockname()[1]))
            except OSError:
                continue
            return tcp.getsockname()[1]
    raise HarnessError(f"no port free for both TCP and UDP on {host}")


def free_portmapper_address():
    """(an address of the run's own, a port free there for TCP and UDP)."""
    host = random_loopback()
    return host, free_portmapper_port(host)


def ephemeral_ports():
    """The range the kernel hands a socket bound to port 0 from."""
    try:
        low, high = (int(n) for n in open("/proc/sys/net/ipv4/ip_local_port_range").read().split())
        return low, high
    except (OSError, ValueError):
        return 32768, 60999


def free_port_run(host, count, tries=50):
    """The first of `count` consecutive TCP ports free on `host` just now,
    outside the ephemeral range: a port the same test then picks by binding
    port 0 (free_portmapper_port, a server's own) never falls in the run."""
    low, high = ephemeral_ports()
    spans = [span for span in (range(10000, low - count), range(high + 1, 65536 - count)) if span]
    if not spans:
        raise HarnessError(f"no room outside the ephemeral ports {low}-{high} for {count} ports")
    for _ in range(tries):
        base = random.choice(random.choice(spans))
        held = []
        try:
            for port in range(base, base + count):
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                held.append(s)
                s.bind((host, port))
            return base
        except OSError:
            continue
        finally:
            for s in held:
                s.close()
    raise HarnessError(f"no {count} consecutive free ports on {host}")


def free_loopback_for_port_111(tries=20):
    """An address in 127.0.0.0/8 on which this process could bind TCP and UDP
    port 111 just now; None, with the reason, where none can be had (no
    privileges, a portmapper on every address)."""
    reason = "no attempt"
    for _ in range(tries):
        host = random_loopback()
        sockets = []
        try:
            for kind in (socket.SOCK_STREAM, socket.SOCK_DGRAM):
                s = socket.socket(socket.AF_INET, kind)
                sockets.append(s)
                s.bind((host, 111))
            return host, None
        except OSError as error:
            reason = str(error)
        finally:
            for s in sockets:
                s.close()
    return None, reason
