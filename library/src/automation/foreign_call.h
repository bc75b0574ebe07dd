// Interface pointers that callers hand in may be implemented in any
// language: their slot tables carry no C++ type information, which the
// sanitizer's vptr check would take for a fault. Functions that call
// through such pointers are marked.
#ifndef TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_
#define TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_

#if defined(__GNUC__)
#define TAVELIND_CALLS_FOREIGN __attribute__((no_sanitize("vptr")))
#else
#define TAVELIND_CALLS_FOREIGN
#endif

#endif  // TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_
