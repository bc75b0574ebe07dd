// The one part of <dlfcn.h> the automation layer uses, dladdr, over the
// system's module functions: the file of the module that holds an address,
// as UTF-8 (what LoadTypeLib on that path then reads is its resource 1).
#ifndef TAVELIND_WINDOWS_DLFCN_H_
#define TAVELIND_WINDOWS_DLFCN_H_

#include <windows.h>

#include <string>

struct Dl_info {
  const char* dli_fname;
  void* dli_fbase;
  const char* dli_sname;
  void* dli_saddr;
};

// Nonzero on success, as dladdr answers; the name stays valid on this
// thread until its next call.
inline int dladdr(const void* address, Dl_info* info) {
  HMODULE module = nullptr;
  if (info == nullptr ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(const_cast<void*>(address)), &module)) {
    return 0;
  }
  WCHAR wide[32768];
  const DWORD length = GetModuleFileNameW(module, wide, 32768);
  if (length == 0 || length >= 32768) return 0;
  thread_local std::string name;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0,
                                        nullptr, nullptr);
  if (bytes <= 0) return 0;
  name.assign(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), name.data(), bytes, nullptr,
                      nullptr);
  *info = {name.c_str(), module, nullptr, nullptr};
  return 1;
}

#endif  // TAVELIND_WINDOWS_DLFCN_H_
