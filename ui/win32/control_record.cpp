/*
 * Finds a control's record by its number, as a direct index, or by its window, in a linear scan;
 * the writable overloads cast the const ones' result back.
 */
#include "ui/win32/control_record.h"

const ControlRecord* findControl(const ControlRecords& controls, int32_t control) {
  if (control < 0 || control >= kControlSlots) return nullptr;
  const ControlRecord& record = controls[static_cast<size_t>(control)];
  return record.window != nullptr ? &record : nullptr;
}

ControlRecord* findControl(ControlRecords& controls, int32_t control) {
  return const_cast<ControlRecord*>(findControl(static_cast<const ControlRecords&>(controls), control));
}

const ControlRecord* findControl(const ControlRecords& controls, HWND window) {
  // Empty slots hold a null window too, so a null search would otherwise match the first of them.
  if (window == nullptr) return nullptr;
  for (const ControlRecord& record : controls)
    if (record.window == window) return &record;
  return nullptr;
}

ControlRecord* findControl(ControlRecords& controls, HWND window) {
  return const_cast<ControlRecord*>(findControl(static_cast<const ControlRecords&>(controls), window));
}
