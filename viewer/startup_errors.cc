#include "startup_errors.h"

#include <cstdio>

#include "automation_support.h"
#include "frmclsKestrum.h"
#include "tavelind/interfaces.h"

namespace kestrum {

std::string CreationFailureMessage(HRESULT status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  const GUID& g = tavelind::CLSID_clsKestrum;
  char clsid[40];
  std::snprintf(clsid, sizeof clsid, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  std::string message = std::string("kestrum: cannot create the Tavelind store (class "
                                    "clsKestrum, ") + clsid + "): ";
  if (status == REGDB_E_CLASSNOTREG)
    message += "the class is not registered for this user.\n";
  else
    message += std::string("the registered library could not be loaded or could not create "
                           "the store (error ") + code + ").\n";
  message +=
      "The registration lives under $XDG_DATA_HOME (by default ~/.local/share). Register the "
      "built library with\n"
      "    build/release/runtime/regsvr build/release/library/libtavelind.so\n"
      "or build, register and start the viewer in one step with\n"
      "    scripts/run-viewer\n";
  return message;
}

bool LoadOrReport(frmclsKestrum& window, const char* program) {
  try {
    window.Load();
    return true;
  } catch (const CreationError& error) {
    std::fputs(CreationFailureMessage(error.status()).c_str(), stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: run-time error at start: %s\n", program, error.what());
  }
  return false;
}

}  // namespace kestrum
