// A server whose entry points end the process instead of returning, in the
// way $ENDING_SERVER_HOW names: "exit" (exit(0)), "_exit" (_exit(0)),
// "abort", or "return" (returns S_OK).
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "automation/types.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HRESULT EndAsAsked() {
  const char* how = getenv("ENDING_SERVER_HOW");
  if (how == nullptr || std::strcmp(how, "return") == 0) return S_OK;
  if (std::strcmp(how, "exit") == 0) exit(0);
  if (std::strcmp(how, "_exit") == 0) _exit(0);
  if (std::strcmp(how, "abort") == 0) abort();
  return E_FAIL;
}

}  // namespace

EXPORT HRESULT DllRegisterServer() { return EndAsAsked(); }
EXPORT HRESULT DllUnregisterServer() { return EndAsAsked(); }
