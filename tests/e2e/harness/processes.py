"""Linux processes, read from /proc: the one scan over all of them, and what
the harness and the benchmark ask of one (its command name and line, its
environment, the files it has open)."""
import os
from pathlib import Path


def processes(ignore_pids=()):
    """The pid of every process now running, leaving out `ignore_pids` and
    this process."""
    ignore = {os.getpid(), *ignore_pids}
    return [int(entry.name) for entry in os.scandir("/proc") if entry.name.isdigit() and int(entry.name) not in ignore]


def command_name(pid):
    """The first 15 characters of the program's name (all the kernel keeps);
    None once the process is gone."""
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def command_line(pid):
    """The arguments joined by blanks, as bytes; None once the process is gone."""
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ")
    except OSError:
        return None


def _environment(pid):
    try:
        return Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return []   # gone, or not ours to look at


def _open_files(pid):
    try:
        return {os.readlink(f"/proc/{pid}/fd/{fd}") for fd in os.listdir(f"/proc/{pid}/fd")}
    except OSError:
        return set()


def processes_of_prefix(prefix, name=""):
    """Pids of the processes that run in the Wine prefix `prefix` (whose
    environment sets it) and whose command name begins with `name`."""
    wanted_env = f"WINEPREFIX={prefix}".encode()
    return [pid for pid in processes()
            if (command_name(pid) or "").startswith(name[:15]) and wanted_env in _environment(pid)]


def device_holders(device, ignore_pids=()):
    """(pid, command name) of every process that has `device` open, leaving out
    `ignore_pids` and this process. Under Wine both the program and wineserver
    hold a port the program has open."""
    target = os.path.realpath(device)
    holders = []
    for pid in processes(ignore_pids):
        if target in _open_files(pid):
            name = command_name(pid)
            if name is not None:
                holders.append((pid, name))
    return holders
