#pragma once
// Text and background colours of the digit fields, applied when a field asks
// its parent for them (WM_CTLCOLOREDIT, and WM_CTLCOLORSTATIC while read-only).
#include <windows.h>

#include "ui/view.h"
#include "ui/win32/control_record.h"

void setTextColourOf(ControlRecord& field, Rgb colour);
void setBackgroundOf(ControlRecord& field, Rgb colour);

// Sets up `dc` for a field with colours of its own and gives the brush to
// paint its background with; `systemBrush` (what DefWindowProc answered) for
// every other control (nullptr: a window that is no control) and for a field
// whose background was never set.
LRESULT fieldColours(HDC dc, const ControlRecord* control, LRESULT systemBrush);
