// wavedesk-inspect: looks at the windows of other programs on the same
// desktop and prints what it sees as JSON (UTF-8) on standard output.
//
//   inspect list                          every top-level window, in brief
//   inspect window TITLE_PART             first window whose title contains TITLE_PART
//   inspect windows TITLE_PART            every such window
//   inspect wait-idle HWND SECS           waits until the program of window HWND waits
//                                         for input, then describes the window
//   inspect wait-window TITLE_PART SECS   waits until such a window is visible and
//                                         its program waits for input
//   inspect msgbox TITLE                  the message box (#32770) with exactly this title
//   inspect wait-msgbox TITLE SECS        waits until that message box is visible
//   inspect press-ok TITLE                presses OK (button 1) of that message box
//   inspect close TITLE_PART              posts WM_CLOSE to the window
//   inspect close-hwnd HWND               posts WM_CLOSE to the window with this handle
//   inspect send HWND MSG WPARAM LPARAM   sends the message (numbers, 0x for hexadecimal)
//                                         to the window and waits up to 5 s for its answer
//   inspect post HWND MSG WPARAM LPARAM   posts the message to the window's queue
//   inspect tooltips                      every tooltip window (class tooltips_class32),
//                                         its text asked with WM_GETTEXT
//   inspect set-clipboard TEXT            puts TEXT on the clipboard as Unicode text
//   inspect locale                        the code pages and locales this Wine process got
//   inspect text-ink FONT TEXT            the ink of TEXT drawn alone in FONT: "gui" (the
//                                         system's DEFAULT_GUI_FONT), "gui@DPI" (that font
//                                         with its height scaled from the system's pixels per
//                                         inch to DPI) or the character height in pixels of an
//                                         Arial made as the panel makes it
//   inspect dpi-changed HWND DPI LEFT TOP WIDTH HEIGHT
//                                         sends the window WM_DPICHANGED as Windows does when
//                                         its scale changes to DPI, suggesting a window whose
//                                         client area is WIDTH x HEIGHT with its top-left
//                                         outer corner at LEFT, TOP
//
// A text argument that starts with "hex:" is the hexadecimal form of its UTF-8
// bytes, so that a caller need not care how Wine converts the command line.
// Exit code: 0 when the window was found (or the action done), 1 when not,
// 2 for a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "report_text.h"

namespace {

constexpr UINT kSendTimeoutMs = 1000;
constexpr DWORD kPollMs = 20;

// ---- JSON output ---------------------------------------------------------

// Builds one JSON object field by field.
class JsonObject {
 public:
  JsonObject& raw(const char* key, const std::string& value) {
    body_ += body_.empty() ? "" : ", ";
    body_ += "\"";
    body_ += key;
    body_ += "\": ";
    body_ += value;
    return *this;
  }
  JsonObject& num(const char* key, long long value) { return raw(key, std::to_string(value)); }
  JsonObject& flag(const char* key, bool value) { return raw(key, value ? "true" : "false"); }
  JsonObject& text(const char* key, const std::wstring& value) { return raw(key, jsonString(value)); }
  JsonObject& rect(const char* key, const RECT& r) {
    return raw(key, "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                        std::to_string(r.right) + ", " + std::to_string(r.bottom) + "]");
  }
  std::string str() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

std::string jsonArray(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n  " : "\n  ") + items[i];
  return out + (items.empty() ? "]" : "\n]");
}

void print(const std::string& json) {
  std::string line = json + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

// ---- Reading windows -----------------------------------------------------

std::wstring className(HWND hwnd) {
  wchar_t buf[256] = {};
  GetClassNameW(hwnd, buf, 256);
  return buf;
}

// The caption of a top-level window, as the window manager holds it (no
// message reaches the owner, so a hung program cannot block us).
std::wstring windowTitle(HWND hwnd) {
  int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(hwnd, &text[0], length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

bool sendTimeout(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, DWORD_PTR* result) {
  return SendMessageTimeoutW(hwnd, msg, wparam, lparam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kSendTimeoutMs,
                             result) != 0;
}

// The text of a control, asked from its owner with WM_GETTEXT.
bool controlText(HWND hwnd, std::wstring* text) {
  DWORD_PTR length = 0;
  if (!sendTimeout(hwnd, WM_GETTEXTLENGTH, 0, 0, &length)) return false;
  std::vector<wchar_t> buf(length + 2, L'\0');
  DWORD_PTR got = 0;
  if (!sendTimeout(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), &got))
    return false;
  text->assign(buf.data(), got < buf.size() ? got : buf.size() - 1);
  return true;
}

bool isButton(HWND hwnd) { return _wcsicmp(className(hwnd).c_str(), L"Button") == 0; }
bool isStatic(HWND hwnd) { return _wcsicmp(className(hwnd).c_str(), L"Static") == 0; }
bool isEdit(HWND hwnd) { return _wcsicmp(className(hwnd).c_str(), L"Edit") == 0; }

long long handleNumber(HWND hwnd) {
  return static_cast<long long>(reinterpret_cast<UINT_PTR>(hwnd));
}

// Screen point of the close button, found by asking the window itself which
// part of its frame lies under points of the title bar.
std::string closeButton(HWND hwnd) {
  RECT outer, client;
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  POINT clientTop = {0, 0};
  ClientToScreen(hwnd, &clientTop);
  int y = (outer.top + clientTop.y) / 2;
  int first = -1, last = -1;
  for (int x = outer.right - 1; x > outer.left; --x) {
    DWORD_PTR hit = 0;
    if (!sendTimeout(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y), &hit)) break;
    if (hit == HTCLOSE) {
      if (last < 0) last = x;
      first = x;
    } else if (last >= 0) {
      break;
    }
  }
  if (last < 0) return "null";
  return "[" + std::to_string((first + last) / 2) + ", " + std::to_string(y) + "]";
}

struct Children {
  HWND parent;
  std::vector<HWND> list;
};

BOOL CALLBACK collectChild(HWND hwnd, LPARAM param) {
  reinterpret_cast<Children*>(param)->list.push_back(hwnd);
  return TRUE;
}

std::vector<HWND> childrenOf(HWND parent) {
  Children children{parent, {}};
  EnumChildWindows(parent, collectChild, reinterpret_cast<LPARAM>(&children));
  return children.list;
}

std::string describeControl(HWND top, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
  RECT screen;
  GetWindowRect(child, &screen);
  JsonObject o;
  o.num("hwnd", handleNumber(child))
      .num("id", GetDlgCtrlID(child))
      .num("parent", handleNumber(GetParent(child)))
      .text("class", className(child))
      .num("style", static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE)))
      .num("exstyle", static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE)))
      .flag("visible", IsWindowVisible(child) != FALSE)
      .flag("enabled", IsWindowEnabled(child) != FALSE)
      .rect("rect", r)
      .rect("screen", screen);
  std::wstring text;
  if (controlText(child, &text))
    o.text("text", text);
  else
    o.raw("text", "null");
  if (isButton(child)) {
    DWORD_PTR state = 0;
    o.raw("state", sendTimeout(child, BM_GETSTATE, 0, 0, &state) ? std::to_string(state) : "null");
  }
  if (isStatic(child)) {
    DWORD_PTR icon = 0;
    o.flag("icon", sendTimeout(child, STM_GETICON, 0, 0, &icon) && icon != 0);
  }
  if (isEdit(child)) {
    // In a single-line field EM_GETFIRSTVISIBLELINE gives the first character in view.
    DWORD_PTR first = 0, undo = 0;
    o.raw("first_visible", sendTimeout(child, EM_GETFIRSTVISIBLELINE, 0, 0, &first) ? std::to_string(first) : "null");
    o.raw("can_undo", sendTimeout(child, EM_CANUNDO, 0, 0, &undo) ? (undo ? "true" : "false") : "null");
  }
  return o.str();
}

JsonObject describeTop(HWND hwnd) {
  DWORD pid = 0;
  DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
  RECT outer, client;
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof gui;
  bool haveGui = GetGUIThreadInfo(thread, &gui) != FALSE;
  JsonObject o;
  o.flag("found", true)
      .num("hwnd", handleNumber(hwnd))
      .num("pid", pid)
      .text("class", className(hwnd))
      .text("title", windowTitle(hwnd))
      .num("style", static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)))
      .num("exstyle", static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)))
      .flag("visible", IsWindowVisible(hwnd) != FALSE)
      .flag("iconic", IsIconic(hwnd) != FALSE)
      .flag("zoomed", IsZoomed(hwnd) != FALSE)
      .flag("foreground", GetForegroundWindow() == hwnd)
      .rect("rect", outer)
      .rect("client", client);
  HWND focus = haveGui ? gui.hwndFocus : nullptr;
  if (focus && focus != hwnd && IsChild(hwnd, focus))
    o.num("focus", GetDlgCtrlID(focus));
  else
    o.raw("focus", "null");
  o.num("active", handleNumber(haveGui ? gui.hwndActive : nullptr));
  return o;
}

std::string describeWindow(HWND hwnd) {
  std::vector<std::string> controls;
  for (HWND child : childrenOf(hwnd)) controls.push_back(describeControl(hwnd, child));
  return describeTop(hwnd).raw("close_button", closeButton(hwnd)).raw("controls", jsonArray(controls)).str();
}

std::string describeMsgBox(HWND box) {
  std::wstring text;
  HWND textStatic = GetDlgItem(box, 0xFFFF);
  bool haveText = textStatic && controlText(textStatic, &text);
  std::vector<std::string> buttons, statics;
  bool icon = false;
  for (HWND child : childrenOf(box)) {
    if (isButton(child)) buttons.push_back(describeControl(box, child));
    if (isStatic(child)) {
      DWORD_PTR handle = 0;
      if (sendTimeout(child, STM_GETICON, 0, 0, &handle) && handle) icon = true;
      statics.push_back(describeControl(box, child));
    }
  }
  JsonObject o = describeTop(box);
  if (haveText)
    o.text("text", text);
  else
    o.raw("text", "null");
  return o.flag("icon", icon)
      .num("owner", handleNumber(GetWindow(box, GW_OWNER)))
      .raw("buttons", jsonArray(buttons))
      .raw("statics", jsonArray(statics))
      .str();
}

// ---- Finding windows -----------------------------------------------------

struct Search {
  std::wstring title;
  bool exact;
  const wchar_t* wantedClass;  // nullptr: any class
  std::vector<HWND> found;
};

BOOL CALLBACK matchTop(HWND hwnd, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  std::wstring title = windowTitle(hwnd);
  bool titleOk = s->exact ? title == s->title : title.find(s->title) != std::wstring::npos;
  if (titleOk && (!s->wantedClass || className(hwnd) == s->wantedClass)) s->found.push_back(hwnd);
  return TRUE;
}

// Matching top-level windows, visible ones first.
std::vector<HWND> findTop(const std::wstring& title, bool exact, const wchar_t* wantedClass) {
  Search s{title, exact, wantedClass, {}};
  EnumWindows(matchTop, reinterpret_cast<LPARAM>(&s));
  std::vector<HWND> visible, hidden;
  for (HWND h : s.found) (IsWindowVisible(h) ? visible : hidden).push_back(h);
  visible.insert(visible.end(), hidden.begin(), hidden.end());
  return visible;
}

HWND findMsgBox(const std::wstring& title) {
  std::vector<HWND> boxes = findTop(title, true, L"#32770");
  return boxes.empty() ? nullptr : boxes.front();
}

// Polls until find() gives a visible window or the time is up.
template <typename Find>
HWND waitVisible(Find find, double seconds) {
  DWORD deadline = GetTickCount() + static_cast<DWORD>(seconds * 1000.0);
  for (;;) {
    HWND hwnd = find();
    if (hwnd && IsWindowVisible(hwnd)) return hwnd;
    if (static_cast<LONG>(GetTickCount() - deadline) >= 0) return nullptr;
    Sleep(kPollMs);
  }
}

// Waits until the program that owns hwnd has finished its start-up work and
// waits for input, so that all of its controls exist.
bool waitIdle(HWND hwnd, double seconds) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (!process) return false;
  DWORD result = WaitForInputIdle(process, static_cast<DWORD>(seconds * 1000.0));
  CloseHandle(process);
  DWORD_PTR ignored = 0;
  return result == 0 && sendTimeout(hwnd, WM_NULL, 0, 0, &ignored);
}

// ---- Command line --------------------------------------------------------

int hexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// "hex:" + hexadecimal UTF-8 bytes, or the argument as it stands.
std::wstring textArgument(const wchar_t* arg) {
  if (std::wcsncmp(arg, L"hex:", 4) != 0) return arg;
  std::string bytes;
  for (const wchar_t* p = arg + 4; p[0] && p[1]; p += 2) {
    int high = hexDigit(p[0]), low = hexDigit(p[1]);
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>(high * 16 + low);
  }
  if (bytes.empty()) return std::wstring();
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], size);
  return out;
}

int notFound() {
  print("{\"found\": false}");
  return 1;
}

int usage() {
  print("{\"error\": \"usage: inspect list | window T | windows T | wait-window T SECS | msgbox T | "
        "wait-idle HWND SECS | wait-msgbox T SECS | press-ok T | close T | close-hwnd HWND | locale | "
        "set-clipboard T | text-ink FONT T | dpi-changed HWND DPI LEFT TOP WIDTH HEIGHT | send HWND MSG W L | "
        "post HWND MSG W L | tooltips\"}");
  return 2;
}

// What Wine derived from the Unix locale of this process (LANG and friends).
int localeInfo() {
  print(JsonObject()
            .num("acp", GetACP())
            .num("oemcp", GetOEMCP())
            .num("user_lcid", GetUserDefaultLCID())
            .num("system_lcid", GetSystemDefaultLCID())
            .num("ui_language", GetUserDefaultUILanguage())
            .str());
  return 0;
}

int listAll() {
  std::vector<std::string> items;
  for (HWND hwnd : findTop(L"", false, nullptr)) items.push_back(describeTop(hwnd).str());
  print("{\"windows\": " + jsonArray(items) + "}");
  return 0;
}

int postClose(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return notFound();
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  print(JsonObject().flag("found", true).num("hwnd", handleNumber(hwnd)).str());
  return 0;
}

// A message sent as the system sends it (WM_QUERYENDSESSION, WM_ENDSESSION):
// the answer, or that none came, e.g. because the program ended meanwhile.
int sendMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (!hwnd || !IsWindow(hwnd)) return notFound();
  constexpr UINT kAnswerMs = 5000;
  DWORD_PTR result = 0;
  SetLastError(0);
  const bool answered = SendMessageTimeoutW(hwnd, msg, wparam, lparam, SMTO_NORMAL, kAnswerMs, &result) != 0;
  const DWORD error = GetLastError();
  print(JsonObject()
            .flag("found", true)
            .flag("answered", answered)
            .num("result", static_cast<long long>(result))
            .num("error", answered ? 0 : error)
            .flag("window_left", IsWindow(hwnd) != FALSE)
            .str());
  return 0;
}

int listToolTips() {
  std::vector<std::string> items;
  for (HWND hwnd : findTop(L"", false, L"tooltips_class32")) {
    std::wstring text;
    JsonObject o = describeTop(hwnd);
    o.num("owner", handleNumber(GetWindow(hwnd, GW_OWNER)));
    if (controlText(hwnd, &text))
      o.text("text", text);
    else
      o.raw("text", "null");
    items.push_back(o.str());
  }
  print("{\"windows\": " + jsonArray(items) + "}");
  return 0;
}

// OK of a message box, as the dialog's own button reports a click.
int pressOk(const std::wstring& title) {
  HWND box = findMsgBox(title);
  if (!box) return notFound();
  HWND ok = GetDlgItem(box, IDOK);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  print(JsonObject().flag("found", true).num("hwnd", handleNumber(box)).flag("button", ok != nullptr).str());
  return 0;
}

// Puts text on the clipboard the way a copy in another program does.
bool putOnClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  bool done = false;
  if (memory) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!done) GlobalFree(memory);
  }
  CloseClipboard();
  return done;
}

// The box of the pixels that TEXT inks, drawn black on white in a font of
// this display, relative to the point it is drawn at; and its advance box.
int textInk(const std::wstring& font, const std::wstring& text) {
  HFONT made = nullptr;
  HFONT handle = nullptr;
  if (font == L"gui") {
    handle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  } else if (font.compare(0, 4, L"gui@") == 0) {
    LOGFONTW stock{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
    HDC screen = GetDC(nullptr);
    const int systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const int dpi = _wtoi(font.c_str() + 4);
    stock.lfHeight = MulDiv(stock.lfHeight, dpi, systemDpi);
    stock.lfWidth = MulDiv(stock.lfWidth, dpi, systemDpi);
    made = CreateFontIndirectW(&stock);
    handle = made;
  } else {
    made = CreateFontW(-_wtoi(font.c_str()), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Arial");
    handle = made;
  }
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldFont = SelectObject(dc, handle);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  constexpr int kMargin = 16;
  const int width = extent.cx + 2 * kMargin, height = extent.cy + 2 * kMargin;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutW(dc, kMargin, kMargin, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();
  RECT ink{width, height, -1, -1};
  const auto* pixels = static_cast<const DWORD*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) {
        ink.left = x < ink.left ? x : ink.left;
        ink.top = y < ink.top ? y : ink.top;
        ink.right = x + 1 > ink.right ? x + 1 : ink.right;
        ink.bottom = y + 1 > ink.bottom ? y + 1 : ink.bottom;
      }
  const bool any = ink.right > 0;
  if (any) OffsetRect(&ink, -kMargin, -kMargin);
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (made) DeleteObject(made);
  JsonObject out;
  out.flag("found", any).num("dpi", dpi).num("width", extent.cx)
      .num("height", extent.cy);
  if (any) out.rect("ink", ink);
  print(out.str());
  return any ? 0 : 1;
}

// WM_DPICHANGED as Windows sends it: the new pixels per inch in both halves
// of wParam, and in lParam a pointer to the window rectangle it suggests,
// which must lie in the receiving process: it is written there, the message
// sent and the memory given back. The rectangle is the client area with the
// frame the window has at the pixels per inch the system gives it (on
// Windows, by the time the message comes, the new ones; Wine keeps every
// window at the system's and draws its frame so).
int dpiChanged(HWND hwnd, int dpi, int left, int top, int width, int height) {
  if (!IsWindow(hwnd)) return notFound();
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetDpiForWindow")));
  auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
      reinterpret_cast<void*>(GetProcAddress(user, "AdjustWindowRectExForDpi")));
  const UINT windowDpi = getDpiForWindow ? getDpiForWindow(hwnd) : 0;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  RECT rect{0, 0, width, height};
  if (!(adjustForDpi && windowDpi && adjustForDpi(&rect, style, FALSE, exStyle, windowDpi)))
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  OffsetRect(&rect, left - rect.left, top - rect.top);

  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
  void* remote = process ? VirtualAllocEx(process, nullptr, sizeof rect, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)
                         : nullptr;
  const bool written = remote && WriteProcessMemory(process, remote, &rect, sizeof rect, nullptr);
  DWORD_PTR result = 0;
  constexpr UINT kDpiChanged = 0x02E0;
  constexpr UINT kLayoutTimeoutMs = 10000;
  const bool sent = written && SendMessageTimeoutW(hwnd, kDpiChanged, MAKEWPARAM(dpi, dpi),
                                                   reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                                   kLayoutTimeoutMs, &result) != 0;
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  if (process) CloseHandle(process);
  print(JsonObject()
            .flag("found", true)
            .flag("sent", sent)
            .num("result", static_cast<long long>(result))
            .num("window_dpi", windowDpi)
            .rect("suggested", rect)
            .str());
  return sent ? 0 : 1;
}

int setClipboard(const std::wstring& text) {
  print(JsonObject().flag("found", true).flag("done", putOnClipboard(text)).str());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Coordinates and fonts as the DPI-aware panel has them, on any display.
  SetProcessDPIAware();
  if (argc < 2) return usage();
  std::wstring command = argv[1];
  std::wstring title = argc > 2 ? textArgument(argv[2]) : std::wstring();
  double seconds = argc > 3 ? _wtof(argv[3]) : 0.0;

  if (command == L"list") return listAll();
  if (command == L"tooltips") return listToolTips();
  if (command == L"locale") return localeInfo();
  if (argc < 3) return usage();

  if (command == L"window" || command == L"wait-window") {
    if (command == L"wait-window" && argc < 4) return usage();
    auto find = [&] {
      std::vector<HWND> all = findTop(title, false, nullptr);
      return all.empty() ? HWND(nullptr) : all.front();
    };
    HWND hwnd = command == L"window" ? find() : waitVisible(find, seconds);
    if (!hwnd) return notFound();
    if (command == L"wait-window" && !waitIdle(hwnd, seconds)) {
      print("{\"found\": false, \"busy\": true}");
      return 1;
    }
    print(describeWindow(hwnd));
    return 0;
  }
  if (command == L"windows") {
    std::vector<std::string> items;
    for (HWND hwnd : findTop(title, false, nullptr)) items.push_back(describeWindow(hwnd));
    print("{\"windows\": " + jsonArray(items) + "}");
    return 0;
  }
  if (command == L"wait-idle") {
    if (argc < 4) return usage();
    HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(argv[2], nullptr, 0)));
    if (!IsWindow(hwnd) || !waitIdle(hwnd, seconds)) return notFound();
    print(describeWindow(hwnd));
    return 0;
  }
  if (command == L"msgbox" || command == L"wait-msgbox") {
    if (command == L"wait-msgbox" && argc < 4) return usage();
    HWND box = command == L"msgbox" ? findMsgBox(title) : waitVisible([&] { return findMsgBox(title); }, seconds);
    if (!box) return notFound();
    print(describeMsgBox(box));
    return 0;
  }
  if (command == L"press-ok") return pressOk(title);
  if (command == L"set-clipboard") return setClipboard(title);
  if (command == L"text-ink") return argc < 4 ? usage() : textInk(argv[2], textArgument(argv[3]));
  if (command == L"dpi-changed") {
    if (argc < 8) return usage();
    HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(argv[2], nullptr, 0)));
    return dpiChanged(hwnd, _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]), _wtoi(argv[7]));
  }
  if (command == L"close") {
    std::vector<HWND> all = findTop(title, false, nullptr);
    return postClose(all.empty() ? nullptr : all.front());
  }
  if (command == L"send" || command == L"post") {
    if (argc < 6) return usage();
    auto number = [&](int i) { return static_cast<UINT_PTR>(_wcstoui64(argv[i], nullptr, 0)); };
    const HWND hwnd = reinterpret_cast<HWND>(number(2));
    const UINT msg = static_cast<UINT>(number(3));
    if (command == L"send") return sendMessage(hwnd, msg, number(4), static_cast<LPARAM>(number(5)));
    if (!IsWindow(hwnd)) return notFound();
    const bool posted = PostMessageW(hwnd, msg, number(4), static_cast<LPARAM>(number(5))) != 0;
    print(JsonObject().flag("found", true).flag("posted", posted).str());
    return 0;
  }
  if (command == L"close-hwnd") {
    return postClose(reinterpret_cast<HWND>(static_cast<UINT_PTR>(_wcstoui64(argv[2], nullptr, 0))));
  }
  return usage();
}
