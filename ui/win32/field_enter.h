#pragma once
// Enter and the keypad's Enter (both VK_RETURN) in a digit field apply the
// field, as a click on its channel's set button does. The key press is taken
// out of the message stream before TranslateMessage could turn it into a
// WM_CHAR of '\r': the field never sees that character, at which a
// single-line edit control beeps.
#include <windows.h>

#include <deque>

#include "ui/view.h"
#include "ui/win32/control_record.h"

// True when `message` is Enter pressed in a digit field of `controls`; the
// caller then neither translates nor dispatches it. The first press queues
// Enter in that field at the end of `pending`; the repeats of a held key are
// swallowed without effect.
bool takeFieldEnter(const MSG& message, const ControlRecords& controls, std::deque<UiEvent>& pending);
