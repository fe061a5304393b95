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


def free_port_run(host, count, tries=50):
    """The first of `count` consecutive TCP ports free on `host` just now."""
    for _ in range(tries):
        base = random.randint(20000, 60000)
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
