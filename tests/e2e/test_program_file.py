"""The shipped programs as files: what they take from Windows, so that they
load on every 32-bit Windows from XP SP3 on (the per-monitor DPI functions
of newer Windows are looked up at run time); which instructions they hold,
so that they run on every P6-class processor; what their headers and the
panel's manifest tell newer Windows. Read with i686-w64-mingw32-objdump;
neither Wine nor this machine's processor would refuse what an older Windows
or an older processor would."""
import re
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import panel_exe
from harness.link_map import read_link_map
from harness.sender import win32_sender
from harness.windows_xp import LATER_THAN_XP, XP_SP3_EXPORTS

# Every program the release zip holds (test_release_zip checks that it holds
# no other), and where the tested build has it.
SHIPPED_PROGRAMS = {"wavedesk.exe": panel_exe, "wavedesk-send.exe": win32_sender}

# The manifest's supportedOS entries.
SUPPORTED_OS = {
    "Windows Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

# What a P6-class processor (Pentium Pro, Pentium II and III, Athlon, Duron,
# Athlon XP) lacks, as objdump writes it: SSE and SSE2 (xmm registers, the
# MXCSR, non-temporal stores, prefetches, fences), and in case a later part
# of the toolchain brings them, the MMX registers (the Pentium Pro has none),
# later x87 and integer instructions and wider vector registers.
SSE = re.compile(r"%xmm\d|\b(ldmxcsr|stmxcsr|movnt\w*|prefetch\w*|[slm]fence)\b")
NEWER_THAN_P6 = re.compile(r"%[yz]mm\d|%mm\d|\b(emms|fisttp\w*|popcnt|lzcnt|tzcnt|movbe|crc32\w*|rdrand|rdseed|"
                           r"clflush\w*|cmpxchg16b|xgetbv|xsave\w*|rdtscp)\b")
# The instructions of those lists that the code may hold where no processor
# without them runs them as such: the instruction, the objects of the link
# map that may hold it, and why.
ALLOWED = {
    # mingw-w64's floating-point environment functions (fesetround, which
    # libstdc++'s floating-point std::to_chars calls, and feclearexcept) also
    # set SSE's MXCSR, but only after __mingw_has_sse has found SSE with
    # CPUID; on a processor without it they set the x87 unit alone, and only
    # its rounding bits, never its precision.
    "ldmxcsr": (re.compile(r".*libmingwex\.a\(lib32_libmingwex_a-fe\w+\.o\)"), "reached only when CPUID reports SSE"),
    "stmxcsr": (re.compile(r".*libmingwex\.a\(lib32_libmingwex_a-fe\w+\.o\)"), "reached only when CPUID reports SSE"),
    # GCC's generic tuning writes BSF with a REP prefix (mingw-w64's number
    # formatting, gdtoa, has a few), which a processor with BMI1 runs as
    # TZCNT and every other one as the plain BSF; for the non-zero operands
    # it is written for, both give the same result.
    "tzcnt": (re.compile(r".*"), "REP BSF, which a processor without BMI1 runs as BSF"),
    # std::random_device in libstdc++ takes these only after CPUID has
    # reported them; otherwise it uses another source.
    "rdrand": (re.compile(r".*libstdc\+\+\.a\(random\.o\)"), "reached only when CPUID reports RDRAND"),
    "rdseed": (re.compile(r".*libstdc\+\+\.a\(random\.o\)"), "reached only when CPUID reports RDSEED"),
}


@pytest.fixture(scope="module", params=list(SHIPPED_PROGRAMS))
def program(request):
    exe = SHIPPED_PROGRAMS[request.param]()
    if not exe.is_file():
        pytest.fail(f"{exe} does not exist: build the win32 preset (scripts/build.sh win32)", pytrace=False)
    return exe


def objdump(option, exe):
    return subprocess.run(["i686-w64-mingw32-objdump", option, str(exe)], capture_output=True, text=True,
                          check=True, timeout=120).stdout


def imports(headers):
    found, dll = {}, None
    for line in headers.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).upper()
            found.setdefault(dll, set())
            continue
        entry = re.match(r"\t[0-9a-f]+\t +\d+ +(\S+)", line)
        if entry and dll is not None:
            found[dll].add(entry.group(1))
    return found


def test_the_list_of_xp_exports_holds_nothing_newer():
    assert {dll: sorted(XP_SP3_EXPORTS.get(dll, frozenset()) & names) for dll, names in LATER_THAN_XP.items()
            if XP_SP3_EXPORTS.get(dll, frozenset()) & names} == {}


def test_imports_only_functions_that_windows_xp_exports(program):
    found = imports(objdump("-p", program))
    assert found, "no import table read"
    unknown = {dll: sorted(names - XP_SP3_EXPORTS.get(dll, frozenset())) for dll, names in found.items()}
    assert {dll: names for dll, names in unknown.items() if names} == {}


def test_holds_no_instruction_a_p6_class_processor_lacks(program):
    """No SSE and no later instruction in the code, but for the allowed ones
    in the objects that may hold them. The data the linker keeps after the
    code is left out."""
    link_map = read_link_map(program)
    sse, newer = [], []
    for line in objdump("-d", program).splitlines():
        at = re.match(r"\s+([0-9a-f]+):", line)
        if not at or int(at.group(1), 16) >= link_map.code_end:
            continue
        where = link_map.object_at(int(at.group(1), 16))
        for pattern, found in ((SSE, sse), (NEWER_THAN_P6, newer)):
            for hit in pattern.finditer(line):
                allowed = ALLOWED.get(hit.group(0))
                if allowed is None or where is None or not allowed[0].fullmatch(where):
                    found.append((line.strip(), where))
    assert sse[:10] == []
    assert newer[:10] == []


def test_header_asks_for_no_newer_windows(program):
    headers = objdump("-p", program)
    subsystem = re.search(r"MajorSubsystemVersion\s+(\d+)\s+MinorSubsystemVersion\s+(\d+)", headers)
    assert subsystem and (int(subsystem.group(1)), int(subsystem.group(2))) <= (5, 1)


def test_panel_is_large_address_aware():
    assert "large address aware" in objdump("-p", panel_exe())


def test_manifest_names_every_windows_from_vista_to_11():
    data = panel_exe().read_bytes()
    missing = [name for name, guid in SUPPORTED_OS.items()
               if f'<supportedOS Id="{guid}"/>'.encode("ascii") not in data]
    assert missing == []


# Windows reads each DPI setting only in its own namespace and ignores it in any other.
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def embedded_manifest():
    data = panel_exe().read_bytes()
    start = data.index(b"<?xml")
    end = data.index(b"</assembly>", start) + len(b"</assembly>")
    return ElementTree.fromstring(data[start:end])


def test_manifest_declares_per_monitor_dpi_awareness_as_each_windows_reads_it():
    manifest = embedded_manifest()
    # Windows 8.1 reads "true/pm" as per-monitor, Vista to 8 as system aware.
    aware = [e.text.strip() for e in manifest.iter(SETTINGS_2005 + "dpiAware")]
    assert aware == ["true/pm"]
    # Windows 10 1607 and later take the first value they know: 1703 the first, 1607 the second.
    awareness = [e.text for e in manifest.iter(SETTINGS_2016 + "dpiAwareness")]
    assert len(awareness) == 1
    assert [v.strip() for v in awareness[0].split(",")] == ["PerMonitorV2", "PerMonitor"]
    # Both in the one windowsSettings of the application.
    settings = [e for e in manifest.iter() if e.tag.endswith("}windowsSettings")]
    assert len(settings) == 1 and {c.tag for c in settings[0]} == {SETTINGS_2005 + "dpiAware",
                                                                    SETTINGS_2016 + "dpiAwareness"}
