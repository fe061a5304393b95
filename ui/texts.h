#pragma once
// The panel's own texts, as Windows-1251 bytes (the window system layer turns
// them into Unicode with that code page, whatever the system's own code page).

#include "wavedesk_version.h"

// "Ошибка!" (Error!)
#define TEXT_ERROR_TITLE "\xCE\xF8\xE8\xE1\xEA\xE0!"
// "Не могу  создать файл wavedesk.ini" (Cannot create file; two spaces after "могу")
#define TEXT_CANNOT_CREATE_SETTINGS "\xCD\xE5 \xEC\xEE\xE3\xF3  \xF1\xEE\xE7\xE4\xE0\xF2\xFC \xF4\xE0\xE9\xEB wavedesk.ini"
// "Нет доступа к " (No access to), followed by the port name
#define TEXT_NO_ACCESS_TO "\xCD\xE5\xF2 \xE4\xEE\xF1\xF2\xF3\xEF\xE0 \xEA "
// "…" (ellipsis): after the part shown of a port name too long to open
#define TEXT_ELLIPSIS "\x85"
// "Вкл." (On) and "Выкл." (Off): captions of the on/off toggles
#define TEXT_ON "\xC2\xEA\xEB."
#define TEXT_OFF "\xC2\xFB\xEA\xEB."
// "Управление DDS генератором, версия " and the version that project(VERSION)
// in CMakeLists.txt sets: the window title
#define TEXT_WINDOW_TITLE "\xD3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5 DDS \xE3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0\xEE\xEC, \xE2\xE5\xF0\xF1\xE8\xFF " WAVEDESK_VERSION_TEXT
// "Частота, Гц" (Frequency, Hz)
#define TEXT_FREQUENCY_HZ "\xD7\xE0\xF1\xF2\xEE\xF2\xE0, \xC3\xF6"
// "Установить" (Set)
#define TEXT_SET "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC"
// "Генератор 1", "Генератор 2" (Generator 1, 2)
#define TEXT_GENERATOR_1 "\xC3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0 1"
#define TEXT_GENERATOR_2 "\xC3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0 2"
// The waveforms' names, shown as the waveform toggles' tooltips and given to
// screen readers as their names: "Синус" (sine), "Треугольник" (triangle),
// "Пила" (sawtooth), "Меандр" (square)
#define TEXT_SINE "\xD1\xE8\xED\xF3\xF1"
#define TEXT_TRIANGLE "\xD2\xF0\xE5\xF3\xE3\xEE\xEB\xFC\xED\xE8\xEA"
#define TEXT_SAWTOOTH "\xCF\xE8\xEB\xE0"
#define TEXT_SQUARE "\xCC\xE5\xE0\xED\xE4\xF0"
