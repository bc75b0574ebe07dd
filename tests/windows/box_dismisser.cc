// Closes the warning boxes of the library under test the way a user would:
// finds each box titled "错误", reads its text, checks its style (one OK
// button, an icon) and presses OK. Each box becomes one line of the log,
// UTF-16 with a byte-order mark, written before the box is closed, so a
// caller that returns from the box finds it there. The line is the name of
// the fault whose text the box shows exactly, code unit for code unit
// (the script engine under test cannot spell these texts itself), or
// "UNKNOWN TEXT: " and the text; a box with a wrong style is recorded as
// "BAD STYLE (...): " and its text.
//
//   box_dismisser.exe LOG
//
// Runs until it is killed.
#include <windows.h>

#include <string>

namespace {

constexpr wchar_t kTitle[] = L"错误";

// The texts of the library's warning boxes, by the name the scripts use.
constexpr struct {
  const wchar_t* name;
  const wchar_t* text;
} kTexts[] = {
    {L"AddTypeFirst", L"请先添加对象类别！"},
    {L"NoTypes", L"没有任何对象类别！"},
    {L"NoObjectToDelete", L"没有可删除的对象！"},
    {L"NoTypeToDelete", L"没有可删除的对象类别！"},
    {L"BadPointToNothing", L"非法的参数，该参数值仅能缺省或为NULL！"},
    {L"TypeIsEmpty", L"该类别没有任何对象，请先添加对象！"},
    {L"BadDirection", L"非法的参数，该参数值仅能缺省或者为Up或Down！"},
    {L"BadOption", L"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！"},
    {L"CountNotPositive", L"属性参数个数应大于0！"},
    {L"NoProperties", L"属性参数个数应大于0或没有指定属性参数个数！"},
};

std::wstring NameOf(const std::wstring& text) {
  for (const auto& known : kTexts) {
    if (text == known.text) return known.name;
  }
  return L"UNKNOWN TEXT: " + text;
}

struct Parts {
  std::wstring text;
  int buttons = 0;
  bool ok_button = false;
  bool icon = false;
};

BOOL CALLBACK Child(HWND child, LPARAM param) {
  Parts& parts = *reinterpret_cast<Parts*>(param);
  wchar_t kind[64] = {};
  GetClassNameW(child, kind, 64);
  if (!IsWindowVisible(child)) return TRUE;  // the box hides the buttons it does not use
  if (lstrcmpiW(kind, L"Button") == 0) {
    ++parts.buttons;
    if (GetDlgCtrlID(child) == IDOK) parts.ok_button = true;
  } else if (lstrcmpiW(kind, L"Static") == 0) {
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // Icon handles are the box process's own, so which of the system's
      // icons it shows cannot be compared here; that it shows one can.
      if (SendMessageW(child, STM_GETICON, 0, 0) != 0) parts.icon = true;
    } else {
      const int length = GetWindowTextLengthW(child);
      if (length > 0) {
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(child, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        if (parts.text.empty()) parts.text = text;
      }
    }
  }
  return TRUE;
}

void Append(const wchar_t* log, const std::wstring& line) {
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (GetFileSize(file, nullptr) == 0) {
    const wchar_t bom = 0xFEFF;
    WriteFile(file, &bom, sizeof bom, &written, nullptr);
  }
  const std::wstring data = line + L"\r\n";
  WriteFile(file, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t)), &written,
            nullptr);
  FlushFileBuffers(file);
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const wchar_t* log = argv[1];
  for (;;) {
    const HWND box = FindWindowW(nullptr, kTitle);
    if (box == nullptr || !IsWindowVisible(box)) {
      Sleep(10);
      continue;
    }
    Parts parts;
    EnumChildWindows(box, Child, reinterpret_cast<LPARAM>(&parts));
    const bool style_ok = parts.buttons == 1 && parts.ok_button && parts.icon;
    Append(log, style_ok ? NameOf(parts.text)
                         : L"BAD STYLE (" + std::to_wstring(parts.buttons) + L" buttons, " +
                               (parts.ok_button ? L"OK, " : L"no OK, ") +
                               (parts.icon ? L"icon): " : L"no icon): ") + parts.text);
    // Pressing OK is what the user does; the box then yields IDOK.
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    // Wait for this box to go before looking for the next one.
    for (int i = 0; i < 500 && IsWindow(box); ++i) Sleep(10);
  }
}
