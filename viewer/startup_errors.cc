#include "startup_errors.h"

#include <cstdio>

#include "automation/text.h"
#include "automation_support.h"
#include "frmclsKestrum.h"
#include "tavelind/interfaces.h"

namespace kestrum {

std::string CreationFailureMessage(HRESULT status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  const std::string clsid = automation::GuidText(tavelind::CLSID_clsKestrum);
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
