"""wavedesk.exe as a file: what it takes from Windows, so that it loads on
every 32-bit Windows from XP SP3 on (the per-monitor DPI functions of newer
Windows are looked up at run time), and what its header and manifest tell
newer Windows. Read with i686-w64-mingw32-objdump; Wine itself cannot show
what an older Windows would refuse."""
import re
import subprocess
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import panel_exe

# Every function the program may import, by DLL: each exists in Windows XP
# SP3 (most in Windows 2000 already). A new import fails this test until it is
# checked against XP and added here, or loaded at run time instead.
XP_IMPORTS = {
    "KERNEL32.DLL": """
        AddVectoredExceptionHandler ClearCommError CloseHandle CreateEventA CreateFileA CreateSemaphoreA
        DeleteCriticalSection DuplicateHandle EnterCriticalSection EscapeCommFunction ExitProcess
        FlushFileBuffers FormatMessageA FreeLibrary GetCommState GetCurrentProcess GetCurrentProcessId
        GetCurrentThread GetCurrentThreadId GetFileSizeEx
        GetFileType GetHandleInformation GetLastError GetModuleHandleA GetModuleHandleW GetProcAddress
        GetProcessAffinityMask GetStartupInfoW GetSystemTimeAsFileTime GetThreadContext GetThreadPriority
        GetTickCount InitializeCriticalSection IsDBCSLeadByteEx IsDebuggerPresent LeaveCriticalSection
        LoadLibraryA LoadLibraryExW LoadLibraryW MulDiv MultiByteToWideChar OpenProcess OutputDebugStringA RaiseException
        ReadFile ReleaseSemaphore RemoveVectoredExceptionHandler ResetEvent ResumeThread SetCommState
        SetCommTimeouts SetEndOfFile SetEvent SetFilePointerEx SetLastError SetProcessAffinityMask
        SetThreadContext SetThreadPriority SetUnhandledExceptionFilter SetupComm Sleep SuspendThread TlsAlloc
        TlsGetValue TlsSetValue TryEnterCriticalSection VirtualProtect VirtualQuery WaitForMultipleObjects
        WaitForSingleObject WideCharToMultiByte WriteFile""",
    "USER32.DLL": """
        AdjustWindowRectEx CreateIconFromResourceEx CreateWindowExW DefWindowProcW DestroyIcon DestroyWindow
        DispatchMessageW DrawIconEx GetClassInfoExW GetDC GetFocus GetKeyState GetMessageW GetWindowLongW
        GetWindowTextLengthW GetWindowTextW InvalidateRect IsChild IsWindow IsWindowEnabled IsWindowVisible
        LoadCursorW MessageBoxW RegisterClassExW ReleaseDC SendMessageW SetFocus SetWindowPos SetWindowTextW ShowWindow
        TranslateMessage UnregisterClassW UpdateWindow""",
    "GDI32.DLL": """
        CreateDIBSection CreateFontW CreateSolidBrush DeleteObject GdiFlush GetDeviceCaps GetObjectW GetStockObject
        IntersectClipRect RestoreDC SaveDC SetBkColor SetTextColor""",
    "COMCTL32.DLL": "InitCommonControlsEx",
    "MSVCRT.DLL": """
        __mb_cur_max __p__commode __p__fmode __p__wcmdln __set_app_type __setusermatherr __wgetmainargs
        __winitenv _amsg_exit _beginthreadex _cexit _close _endthreadex _errno _initterm _iob _onexit _read
        _setjmp3 _strdup _ultoa abort atoi calloc exit fprintf fputc fputs free fwrite localeconv longjmp
        malloc memchr memcmp memcpy memmove memset printf realloc setlocale signal strchr strcmp strerror
        strlen strncmp vfprintf wcslen""",
}

# The manifest's supportedOS entries.
SUPPORTED_OS = {
    "Windows Vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
    "Windows 7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "Windows 8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "Windows 8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "Windows 10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}


@pytest.fixture(scope="module")
def headers():
    done = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(panel_exe())], capture_output=True, text=True,
                          check=True)
    return done.stdout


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


def test_imports_only_functions_that_windows_xp_has(headers):
    found = imports(headers)
    assert found, "no import table read"
    unknown = {dll: sorted(names - set(XP_IMPORTS.get(dll, "").split())) for dll, names in found.items()}
    assert {dll: names for dll, names in unknown.items() if names} == {}


def test_header_asks_for_no_newer_windows_and_is_large_address_aware(headers):
    subsystem = re.search(r"MajorSubsystemVersion\s+(\d+)\s+MinorSubsystemVersion\s+(\d+)", headers)
    assert subsystem and (int(subsystem.group(1)), int(subsystem.group(2))) <= (5, 1)
    assert "large address aware" in headers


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
