#pragma once
// The seam carries Windows-1251 text; the window system is driven through its
// Unicode functions, so the Russian texts do not depend on the system's ANSI
// code page.
#include <string>

std::wstring wideFrom1251(const std::string& text);
// Characters that Windows-1251 cannot hold become "?".
std::string narrowTo1251(const std::wstring& text);
