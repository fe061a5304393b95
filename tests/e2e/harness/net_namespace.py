"""Network namespaces of a test's own (iproute2's `ip netns`): a loopback
where port 111 is free whatever the machine runs, and a veth pair between
two of them for what loopback cannot carry (a broadcast). Nothing of them
reaches the machine's own network; they are deleted at the end."""
import os
import random
import subprocess

from .util import HarnessError


def _ip(*args):
    done = subprocess.run(["ip", *args], capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        raise HarnessError(f"ip {' '.join(args)}: {done.stderr.strip() or done.returncode}")


class NetNamespace:
    def __init__(self, role):
        self.name = f"wd-{role}-{os.getpid()}-{random.randrange(1 << 24):06x}"

    def __enter__(self):
        _ip("netns", "add", self.name)
        try:
            _ip("-n", self.name, "link", "set", "lo", "up")
        except HarnessError:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        # Its processes must have ended: a namespace goes with its last one.
        subprocess.run(["ip", "netns", "del", self.name], capture_output=True, timeout=20)

    def command(self, *args):
        """A command line that runs `args` inside the namespace."""
        return ["ip", "netns", "exec", self.name, *map(str, args)]


def veth_pair(a: NetNamespace, b: NetNamespace):
    """Joins the two by a veth pair on a random 10.x.y.0/24 with a broadcast
    address; returns the addresses of a's end and b's end."""
    net = f"10.{random.randint(1, 254)}.{random.randint(0, 255)}"
    tag = f"{random.randrange(1 << 24):06x}"
    _ip("link", "add", f"wda{tag}", "netns", a.name, "type", "veth", "peer", "name", f"wdb{tag}", "netns", b.name)
    for ns, end, host in ((a, f"wda{tag}", 1), (b, f"wdb{tag}", 2)):
        _ip("-n", ns.name, "addr", "add", f"{net}.{host}/24", "brd", "+", "dev", end)
        _ip("-n", ns.name, "link", "set", end, "up")
    return f"{net}.1", f"{net}.2"
