#pragma once
// Picture toggles keep the system's button face; their picture is painted
// over it in the button's post-paint custom-draw stage, which every paint of
// the button passes through (state changes, focus, hot tracking).
#include <windows.h>

#include <commctrl.h>

#include "ui/win32/control_record.h"
#include "ui/win32/display_scale.h"

// The answer to NM_CUSTOMDRAW from a picture toggle, whose pictures were
// made for `scale`.
LRESULT customDrawPictureToggle(const NMCUSTOMDRAW& draw, const ControlRecord& toggle, const DisplayScale& scale);
