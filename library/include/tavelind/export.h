// Marks what libtavelind.so exports to C++ callers; everything else is hidden.
#ifndef TAVELIND_EXPORT_H_
#define TAVELIND_EXPORT_H_

#if defined(_WIN32)
#define TAVELIND_API
#else
#define TAVELIND_API __attribute__((visibility("default")))
#endif

#endif  // TAVELIND_EXPORT_H_
