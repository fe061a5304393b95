"""A LAN of the test's own for DNS-SD: network namespaces on a bridge in a
namespace of its own, each host with a private /run held by a process, and,
where a host needs them, a D-Bus system bus and an avahi-daemon of its own,
so that nothing the tests advertise or browse reaches the machine's own
network, bus or daemon. Names are random; every process is stopped by its
pid and every namespace deleted at the end (and at exit, should a test be
cut short); every wait is bounded in time."""
import atexit
import os
import random
import signal
import subprocess
import time
from pathlib import Path

from .util import HarnessError, wait_until

# The system bus inside a host: its private /run's.
SYSTEM_BUS = "unix:path=/run/dbus/system_bus_socket"
BRIDGE_CONFIG = ("mcast_snooping", "0")  # every multicast to every port

_live_lans = []  # those not yet taken down, for the exit


def _ip(*args):
    done = subprocess.run(["ip", *args], capture_output=True, text=True, timeout=20)
    if done.returncode != 0:
        raise HarnessError(f"ip {' '.join(args)}: {done.stderr.strip() or done.returncode}")


def _take_down(left):
    """Kills the processes by pid and deletes the namespaces, newest first."""
    for kind, what in reversed(left):
        if kind == "pid":
            try:
                os.kill(what, signal.SIGKILL)
            except ProcessLookupError:
                pass
        else:
            subprocess.run(["ip", "netns", "del", what], capture_output=True, timeout=20)
    left.clear()


atexit.register(lambda: [_take_down(lan.left) for lan in _live_lans])


def _daemon_config(path: Path, host_name: str):
    path.write_text(
        "[server]\n"
        f"host-name={host_name}\n"
        "use-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lan0\nenable-dbus=yes\n"
        "ratelimit-interval-usec=1000000\nratelimit-burst=1000\n"
        "[wide-area]\nenable-wide-area=no\n"
        "[publish]\npublish-hinfo=no\npublish-workstation=no\n")


class Host:
    """One machine of the LAN: its namespace, its address on lan0, and the
    process holding its mount namespace with the private /run."""

    def __init__(self, lan, role, address):
        self.lan, self.role, self.address = lan, role, address
        self.netns = f"{lan.tag}-{role}"
        self.host_name = f"{lan.tag}-{role}"  # the daemon's, so the .local name is "<this>.local"
        self.holder = None
        self.daemons = []  # (name, Popen)

    def _make(self):
        _ip("netns", "add", self.netns)
        self.lan.left.append(("netns", self.netns))
        port = f"p{self.role[:6]}{random.randrange(1 << 16):04x}"
        _ip("-n", self.netns, "link", "add", "lan0", "type", "veth", "peer", "name", port, "netns", self.lan.switch)
        _ip("-n", self.lan.switch, "link", "set", port, "master", "br0", "up")
        _ip("-n", self.netns, "addr", "add", f"{self.address}/24", "dev", "lan0")
        _ip("-n", self.netns, "link", "set", "lan0", "up")
        _ip("-n", self.netns, "link", "set", "lo", "up")
        hide = "mount -t tmpfs tmpfs /etc/avahi/services && " if Path("/etc/avahi/services").is_dir() else ""
        self.holder = subprocess.Popen(
            ["ip", "netns", "exec", self.netns, "unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
             f"mount -t tmpfs -o mode=0755 tmpfs /run && mkdir -p /run/dbus && {hide}"
             "echo ready && exec sleep infinity"],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lan.left.append(("pid", self.holder.pid))
        if self.holder.stdout.readline().strip() != "ready":
            raise HarnessError(f"the holder of {self.role}'s /run did not start: {self.holder.stderr.read()}")

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("DBUS_")}
        env["DBUS_SYSTEM_BUS_ADDRESS"] = SYSTEM_BUS
        env.update(extra or {})
        return env

    def command(self, argv, cwd="/"):
        """`argv` as a command line that runs it in this host's namespaces
        (nsenter execs it: the pid is the program's own)."""
        return ["nsenter", "-t", str(self.holder.pid), "-m", "-n", f"--wd={cwd}", "--", *map(str, argv)]

    def popen(self, argv, *, cwd="/", env=None, **options):
        process = subprocess.Popen(self.command(argv, cwd), env=self.environment(env), stdin=subprocess.DEVNULL,
                                   **options)
        self.lan.left.append(("pid", process.pid))
        return process

    def run(self, argv, *, timeout=30, cwd="/"):
        return subprocess.run(self.command(argv, cwd), env=self.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def start_bus(self, timeout=10):
        bus = self.popen(["dbus-daemon", "--system", "--nofork", "--nopidfile"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.daemons.append(("dbus-daemon", bus))
        socket = Path(f"/proc/{self.holder.pid}/root/run/dbus/system_bus_socket")
        wait_until(lambda: socket.exists() or bus.poll() is not None, timeout, f"{self.role}'s system bus")
        if bus.poll() is not None:
            raise HarnessError(f"dbus-daemon of {self.role} ended: {bus.stderr.read().decode(errors='replace')}")

    def start_mdns_daemon(self, timeout=15):
        config = self.lan.folder / f"avahi-{self.role}.conf"
        _daemon_config(config, self.host_name)
        log = self.lan.folder / f"avahi-{self.role}.log"
        with open(log, "wb") as err:
            daemon = self.popen(["avahi-daemon", "-f", config, "--no-drop-root", "--no-chroot", "--no-rlimits"],
                                stdout=subprocess.DEVNULL, stderr=err)
        self.daemons.append(("avahi-daemon", daemon))
        wait_until(lambda: "Server startup complete" in log.read_text(errors="replace") or daemon.poll() is not None,
                   timeout, f"{self.role}'s avahi-daemon")
        if daemon.poll() is not None:
            raise HarnessError(f"avahi-daemon of {self.role} ended: {log.read_text(errors='replace')}")

    def start_daemons(self):
        self.start_bus()
        self.start_mdns_daemon()

    def stop_daemons(self):
        for _, process in reversed(self.daemons):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait(5)
        self.daemons.clear()


class TestLan:
    """`roles` hosts on one bridge, addresses 10.213.7.1 and up (the bridge
    and hosts are in namespaces of the test's own, so every run may use the
    same range)."""
    __test__ = False  # not a pytest class

    def __init__(self, folder: Path, roles):
        self.folder = Path(folder)
        self.tag = f"wdl{os.getpid() % 100000}{random.randrange(1 << 16):04x}"
        self.switch = f"{self.tag}-sw"
        self.roles = list(roles)
        self.hosts = {}
        self.left = []  # (kind, pid or namespace) to take down

    def __enter__(self):
        try:
            _live_lans.append(self)
            _ip("netns", "add", self.switch)
            self.left.append(("netns", self.switch))
            _ip("-n", self.switch, "link", "add", "br0", "type", "bridge")
            _ip("-n", self.switch, "link", "set", "br0", "type", "bridge", *BRIDGE_CONFIG)
            _ip("-n", self.switch, "link", "set", "br0", "up")
            for i, role in enumerate(self.roles):
                host = Host(self, role, f"10.213.7.{i + 1}")
                self.hosts[role] = host
                host._make()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __getitem__(self, role):
        return self.hosts[role]

    def __exit__(self, *exc):
        for host in self.hosts.values():
            host.stop_daemons()
        _take_down(self.left)
        if self in _live_lans:
            _live_lans.remove(self)


def monotonic():
    """The clock the browser's events are stamped with (CLOCK_MONOTONIC is
    one for every namespace)."""
    return time.monotonic()
