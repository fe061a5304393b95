"""One Wine environment for a whole test run: a fresh prefix, its own X
display, a persistent wineserver, one virtual desktop that stays up, and the
serial line with every COM port mapped to a path the harness controls."""
import os
import shutil
import subprocess
import time
from pathlib import Path

from .display import HEIGHT, WIDTH, Input, VirtualScreen
from .processes import device_holders, processes_of_prefix
from .serial_line import BLOCKED_PORT_NAMES, GenReader, PortMap, PtyPair, block_ports
from .util import HarnessError, tail, wait_until

HARNESS_DPI = 96

# tool -> Debian package that brings it
TOOLS = {"Xvfb": "xvfb", "socat": "socat", "wine": "wine", "wineboot": "wine", "wineserver": "wine",
         "xdotool": "xdotool", "import": "imagemagick", "convert": "imagemagick"}

# Gives a prefix Wine's own fonts; scripts/run-panel uses it too.
WINE_OWN_FONTS = Path(__file__).resolve().parents[3] / "scripts" / "wine-own-fonts.sh"

BOOT_TIMEOUT = 120
SERVER_TIMEOUT = 30


def _reg_text(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'


def registry_file(port_values, dpi=HARNESS_DPI, desktop=(WIDTH, HEIGHT)):
    """A .reg file with the settings the runs rely on: by default a 1024x768
    desktop of 96 pixels per inch."""
    keys = {
        # Every COM port of Wine's port map goes to a path of ours.
        r"HKEY_LOCAL_MACHINE\Software\Wine\Ports": {name: _reg_text(path) for name, path in port_values.items()},
        # A crash must end the process, not wait behind a dialog.
        r"HKEY_CURRENT_USER\Software\Wine\WineDbg": {"ShowCrashDialog": "dword:00000000"},
        # Every program opens in the one virtual desktop of the display.
        r"HKEY_CURRENT_USER\Software\Wine\Explorer": {"Desktop": _reg_text("Default")},
        r"HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops": {"Default": _reg_text("%dx%d" % desktop)},
        # The pixels per inch, and no font smoothing: pixel colours stay exact.
        r"HKEY_CURRENT_USER\Control Panel\Desktop": {"LogPixels": f"dword:{dpi:08x}",
                                                     "FontSmoothing": _reg_text("0")},
        r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts":
            {"LogPixels": f"dword:{dpi:08x}"},
    }
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in keys.items():
        lines.append(f"[{key}]")
        lines += [f'"{name}"={value}' for name, value in values.items()]
        lines.append("")
    return "\r\n".join(lines) + "\r\n"


# Wine takes glyph smoothing from fontconfig whatever the Windows setting says;
# without it text has only its own colour and the background's.
FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
"""


def windows_path(path):
    """The Windows name of a Unix path (drive Z: is the Unix root)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


class WineSession:
    """`exe`: the panel; `helpers`: {name: path} of the Win32 helper programs;
    `dpi` and `screen_size`: the display's pixels per inch and the size of the
    Xvfb screen and of the virtual desktop on it."""

    def __init__(self, root: Path, exe: Path, helpers, dpi=HARNESS_DPI, screen_size=(WIDTH, HEIGHT)):
        self.root = root
        self.dpi = dpi
        self.screen_size = screen_size
        self.exe = exe
        self.helpers = helpers
        self.prefix = root / "prefix"
        self.logs = root / "logs"
        self.logs.mkdir(parents=True, exist_ok=True)
        self.screen = VirtualScreen(self.logs / "xvfb.log", screen_size)
        self.line = PtyPair(root / "serial", self.logs / "socat.log")
        self.ports = PortMap(root / "ports", self.line.app)
        self.input = None
        self.gen = None
        self.desktop = None
        self.env = None
        self.boot_seconds = None

    # ---- start-up --------------------------------------------------------

    def start(self):
        missing = [f"{tool} ({package})" for tool, package in TOOLS.items() if not shutil.which(tool)]
        if missing:
            raise HarnessError("missing tools (Debian package): " + ", ".join(missing))
        self.screen.start()
        # The mouse waits in the screen's bottom-right corner, away from the panel.
        self.input = Input(self.screen.display, (self.screen_size[0] - 1, self.screen_size[1] - 1))
        self.line.start()
        self.ports.reset()
        (self.root / "fonts.conf").write_text(FONTCONFIG)
        self.env = self._environment()
        started = time.monotonic()
        self._run_to_end(["wineboot", "-i"], "wineboot.log", BOOT_TIMEOUT)
        self._add_wine_fonts()
        reg = self.root / "settings.reg"
        reg.write_text(registry_file(self.ports.registry_values(), self.dpi, self.screen_size))
        self._run_to_end(["wine", "regedit", "/S", windows_path(reg)], "regedit.log", SERVER_TIMEOUT)
        # Wine reads the port map when its server starts: restart it.
        self._stop_server()
        block_ports(self.prefix)
        self._run_to_end(["wineserver", "-p"], "wineserver.log", SERVER_TIMEOUT)
        self._start_desktop()
        self._check_port_links()
        self.gen = GenReader(self.line.gen)
        self.boot_seconds = time.monotonic() - started
        return self

    def _environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("WINE")}
        env.update(
            WINEPREFIX=str(self.prefix),
            WINEARCH="win32",
            WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d",
            WINEDEBUG=os.environ.get("WAVEDESK_E2E_WINEDEBUG", "-all"),
            DISPLAY=self.screen.display,
            LANG="C.UTF-8",
            FONTCONFIG_FILE=str(self.root / "fonts.conf"),
        )
        env.pop("LC_ALL", None)
        return env

    def _add_wine_fonts(self):
        """Wine's own fonts, copied into the prefix as scripts/run-panel does;
        without fonts-wine nothing is copied, and the title bar shows it."""
        with open(self.logs / "wine-own-fonts.log", "ab") as log:
            subprocess.run([str(WINE_OWN_FONTS), str(self.prefix)], stdin=subprocess.DEVNULL, stdout=log,
                           stderr=log, timeout=SERVER_TIMEOUT)

    def _run_to_end(self, args, log_name, timeout):
        """Runs a Wine tool to its end with its output in a log file: Wine's
        helper processes inherit its pipes, so a pipe may never see EOF."""
        log_path = self.logs / log_name
        with open(log_path, "ab") as log:
            process = subprocess.Popen(args, env=self.env, cwd=self.root, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        try:
            code = process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
            raise HarnessError(f"{' '.join(args)} did not finish within {timeout} s:\n{tail(log_path)}") from None
        if code != 0:
            raise HarnessError(f"{' '.join(args)} failed with code {code}:\n{tail(log_path)}")

    def _stop_server(self):
        for args in (["wineserver", "-k"], ["wineserver", "-w"]):
            try:
                subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=SERVER_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise HarnessError(f"{' '.join(args)} did not finish within {SERVER_TIMEOUT} s") from None

    def _start_desktop(self):
        log = open(self.logs / "desktop.log", "ab")
        with log:
            desktop = "Default,%dx%d" % self.screen_size
            self.desktop = subprocess.Popen(["wine", "explorer", f"/desktop={desktop}"], env=self.env,
                                            cwd=self.root, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_until(lambda: self.desktop.poll() is not None or self.input.window_exists("Wine desktop"),
                   SERVER_TIMEOUT, "the Wine virtual desktop")
        if self.desktop.poll() is not None:
            raise HarnessError(f"the Wine desktop ended at start:\n{tail(self.logs / 'desktop.log')}")

    def _check_port_links(self):
        for name, path in self.ports.registry_values().items():
            link = self.prefix / "dosdevices" / name.lower()
            if not link.is_symlink() or os.readlink(link) != path:
                raise HarnessError(f"Wine did not map {name} to {path} (dosdevices: "
                                   f"{os.readlink(link) if link.is_symlink() else 'none'})")
        for name in BLOCKED_PORT_NAMES:
            link = self.prefix / "dosdevices" / name.lower()
            if link.is_symlink() or not link.is_dir():
                raise HarnessError(f"{name} is not blocked (dosdevices: "
                                   f"{os.readlink(link) if link.is_symlink() else 'no folder'})")

    def port_holders(self):
        """Processes other than socat that hold the panel's end of the line open."""
        return device_holders(self.line.app_device(), ignore_pids=[self.line.process.pid])

    # ---- running programs ------------------------------------------------

    def _env_with(self, extra_env):
        return dict(self.env, **extra_env) if extra_env else self.env

    def spawn(self, program, args=(), *, cwd, log_path, extra_env=None):
        """Starts `wine program args` in cwd with stdout and stderr in log_path;
        extra_env: variables to set on top of the session's (e.g. LANG)."""
        with open(log_path, "ab") as log:
            return subprocess.Popen(["wine", str(program), *map(str, args)], env=self._env_with(extra_env),
                                    cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

    def run(self, program, args=(), *, cwd, out_path, timeout=30, extra_env=None):
        """Runs `wine program args` to its end; returns (exit code, stdout text)."""
        err_path = Path(str(out_path) + ".err")
        with open(out_path, "wb") as out, open(err_path, "ab") as err:
            process = subprocess.Popen(["wine", str(program), *map(str, args)], env=self._env_with(extra_env),
                                       cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            code = process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)
            raise HarnessError(f"{Path(program).name} {list(args)} did not finish within {timeout} s:\n"
                               f"{tail(err_path)}") from None
        return code, Path(out_path).read_bytes().decode("utf-8", errors="replace")

    # ---- shut-down -------------------------------------------------------

    def stop(self):
        """Ends everything the session started; safe to call more than once."""
        if self.gen is not None:
            self.gen.close()
            self.gen = None
        if self.env is not None:
            try:
                self._stop_server()
            except HarnessError:
                pass
        if self.desktop is not None:
            try:
                self.desktop.wait(10)
            except subprocess.TimeoutExpired:
                self.desktop.kill()
                self.desktop.wait(5)
        self._kill_prefix_leftovers()
        self.line.stop()
        self.screen.stop()

    def _kill_prefix_leftovers(self):
        """Kills, by pid, any process still running in this session's prefix."""
        for pid in processes_of_prefix(self.prefix):
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
