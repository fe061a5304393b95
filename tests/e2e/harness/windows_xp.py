"""The functions 32-bit Windows XP SP3's system DLLs export, for the DLLs
the shipped programs import from.

Where the names come from. KERNEL32, USER32, GDI32, COMCTL32, WINMM,
WS2_32 and ADVAPI32: Microsoft's API reference, whose "Requirements" section gives each
function's minimum supported client; every name below is listed there as
Windows 2000 Professional or Windows XP (getaddrinfo, freeaddrinfo and
getnameinfo came with XP; inet_pton, inet_ntop and WSAPoll only with Vista). MSVCRT: msvcrt.dll, which every
Windows since 2000 carries in its system folder; the names are C library
functions that Microsoft's C run-time reference dates to Visual C++ 6.0 or
earlier, and the start-up entries of MinGW's runtime (__getmainargs,
__p__fmode, _setjmp3, ...), which is built for that DLL.

The list holds those of each DLL's exports that the programs may use, not
all of it: a name they start to import that is not here fails the check
until it has been looked up in those sources and added, or is loaded at run
time instead. Nothing here was read from a Windows XP installation.

LATER_THAN_XP names functions that the C and C++ runtimes reach for on newer
Windows and that XP SP3 lacks (minimum supported client Windows Vista or
later, or only Windows Server 2003 and XP x64): none of them may ever be
added to the list above to make an import pass.
"""


def _names(text):
    return frozenset(text.split())


XP_SP3_EXPORTS = {
    "KERNEL32.DLL": _names("""
        AddVectoredExceptionHandler ClearCommError CloseHandle CreateEventA CreateEventW CreateFileA
        CreateProcessA CreateSemaphoreA DeleteCriticalSection DuplicateHandle EnterCriticalSection
        EscapeCommFunction ExitProcess FlushFileBuffers FormatMessageA FormatMessageW FreeLibrary GetCommState
        GetConsoleMode GetCurrentProcess GetCurrentProcessId GetCurrentThread GetCurrentThreadId
        GetComputerNameExA GetEnvironmentVariableA GetExitCodeProcess GetFileAttributesA GetFileSizeEx GetFileType
        GetHandleInformation GetLastError GetModuleFileNameA GetModuleHandleA GetModuleHandleW GetProcAddress
        GetProcessAffinityMask GetStartupInfoA GetStartupInfoW GetStdHandle GetSystemTimeAsFileTime
        GetThreadContext
        GetThreadPriority GetTickCount InitializeCriticalSection IsDBCSLeadByteEx IsDebuggerPresent
        LeaveCriticalSection LoadLibraryA LoadLibraryExW LoadLibraryW LocalFree MoveFileExA MulDiv
        MultiByteToWideChar OpenProcess OutputDebugStringA PurgeComm QueryPerformanceCounter
        QueryPerformanceFrequency RaiseException ReadFile ReleaseSemaphore
        RemoveVectoredExceptionHandler ResetEvent ResumeThread SetCommState SetCommTimeouts
        SetConsoleCtrlHandler SetEndOfFile SetEnvironmentVariableA SetEvent SetFilePointerEx
        SetLastError SetProcessAffinityMask SetThreadContext SetThreadPriority
        SetUnhandledExceptionFilter SetupComm Sleep SuspendThread TlsAlloc TlsGetValue TlsSetValue
        TryEnterCriticalSection VirtualProtect VirtualQuery WaitForMultipleObjects WaitForSingleObject
        CreateFileW CreateProcessW FormatMessageW FreeEnvironmentStringsW GetCommandLineW GetConsoleProcessList
        GetEnvironmentStringsW GetEnvironmentVariableW GetModuleFileNameW MoveFileExW WriteConsoleW
        WideCharToMultiByte WriteFile"""),
    "USER32.DLL": _names("""
        AdjustWindowRectEx CreateIconFromResourceEx CreateWindowExW DefWindowProcW DestroyIcon
        DestroyWindow DispatchMessageW DrawIconEx GetClassInfoExW GetDC GetFocus GetKeyState GetMessageW
        GetWindowLongW GetWindowTextLengthW GetWindowTextW InvalidateRect IsChild IsWindow
        IsWindowEnabled IsWindowVisible LoadCursorW MessageBoxW RegisterClassExW ReleaseDC SendMessageW
        SetFocus SetWindowPos SetWindowTextW ShowWindow TranslateMessage UnregisterClassW UpdateWindow"""),
    "GDI32.DLL": _names("""
        CreateDIBSection CreateFontW CreateSolidBrush DeleteObject GdiFlush GetDeviceCaps GetObjectW
        GetStockObject IntersectClipRect RestoreDC SaveDC SetBkColor SetTextColor"""),
    "COMCTL32.DLL": _names("InitCommonControlsEx"),
    "WINMM.DLL": _names("timeBeginPeriod"),
    "ADVAPI32.DLL": _names("RegCloseKey RegOpenKeyExA RegQueryValueExA"),
    "WS2_32.DLL": _names("""
        __WSAFDIsSet accept bind closesocket connect freeaddrinfo getaddrinfo getnameinfo getsockname getsockopt
        htonl htons
        ioctlsocket listen ntohs recv recvfrom select send sendto setsockopt socket WSACleanup WSAGetLastError
        WSAIoctl WSAStartup"""),
    "MSVCRT.DLL": _names("""
        abort _amsg_exit _assert atoi _beginthreadex calloc _cexit _close _endthreadex _errno exit
        fclose ferror fflush fopen fprintf fputc fputs fread free fwrite getc __getmainargs __initenv
        _initterm _iob islower isspace isupper localeconv _lock log10 longjmp malloc __mb_cur_max memchr memcmp memcpy memmove memset
        _onexit __p__acmdln __p__commode __p__fmode __p__wcmdln printf _read realloc remove __set_app_type
        _setjmp3 setlocale __setusermatherr signal _stat strchr strcmp _strdup strerror strlen strncmp strncpy
        _fileno _get_osfhandle _wfopen _wremove _wstat
        _ultoa _unlock vfprintf wcslen __wgetmainargs __winitenv"""),
}

LATER_THAN_XP = {
    "WS2_32.DLL": _names("inet_pton inet_ntop InetPtonW InetNtopW WSAPoll GetAddrInfoW GetAddrInfoExW GetNameInfoW"),
    "KERNEL32.DLL": _names("""
        AcquireSRWLockExclusive AcquireSRWLockShared CancelIoEx CompareStringEx CreateEventExW
        CreateMutexExW CreateSemaphoreExW CreateSymbolicLinkW FlsAlloc FlsFree FlsGetValue FlsSetValue
        GetCurrentProcessorNumber GetErrorMode GetFileInformationByHandleEx GetFinalPathNameByHandleW
        GetLocaleInfoEx GetSystemTimePreciseAsFileTime GetTickCount64 GetUserDefaultLocaleName
        InitializeConditionVariable InitializeCriticalSectionEx InitializeSRWLock
        InitOnceBeginInitialize InitOnceExecuteOnce LCMapStringEx QueryFullProcessImageNameW
        ReleaseSRWLockExclusive ReleaseSRWLockShared SetFileInformationByHandle SetThreadErrorMode
        SetThreadStackGuarantee SleepConditionVariableCS SleepConditionVariableSRW
        TryAcquireSRWLockExclusive WakeAllConditionVariable WakeConditionVariable"""),
}
