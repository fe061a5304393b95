#pragma once
// The per-monitor DPI functions of Windows 8.1 and 10, looked up at run time:
// the program still loads on XP, and where a function is missing the system
// DPI stands in for the monitor's.
#include <windows.h>

// The pixels per inch of the monitor that holds the most of `area` (screen
// coordinates); 0 where the system cannot tell (before Windows 8.1, and under
// a Wine that answers nothing).
int monitorDpiOf(const RECT& area);

// `rect`, a client area, grown by the title bar and borders of a window of
// these styles at `dpi` pixels per inch: AdjustWindowRectExForDpi where the
// system has it (Windows 10 1607 and later), else AdjustWindowRectEx with
// the system's metrics.
void addWindowFrame(RECT& rect, DWORD style, DWORD exStyle, int dpi);
