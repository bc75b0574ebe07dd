// The class objects of the two creatable classes. They are static: holding
// one keeps nothing alive, LockServer is what keeps the library loaded.
#ifndef TAVELIND_SRC_AUTOMATION_CLASS_FACTORY_H_
#define TAVELIND_SRC_AUTOMATION_CLASS_FACTORY_H_

#include "tavelind/port.h"

namespace tavelind::automation {

// The class object for clsid, or null when the library has no such class.
IClassFactory* ClassFactoryFor(REFCLSID clsid) noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_CLASS_FACTORY_H_
