// What keeps the library loaded: live automation instances (faces and
// wrappers of callers' objects) and server locks.
#ifndef TAVELIND_SRC_AUTOMATION_MODULE_H_
#define TAVELIND_SRC_AUTOMATION_MODULE_H_

namespace tavelind::automation::module {

void InstanceCreated() noexcept;
void InstanceDestroyed() noexcept;
void Lock() noexcept;
void Unlock() noexcept;
// No instance and no lock is alive.
bool CanUnload() noexcept;

// Counts one instance for as long as it lives.
struct InstanceToken {
  InstanceToken() noexcept { InstanceCreated(); }
  InstanceToken(const InstanceToken&) noexcept { InstanceCreated(); }
  InstanceToken& operator=(const InstanceToken&) noexcept = default;
  ~InstanceToken() { InstanceDestroyed(); }
};

}  // namespace tavelind::automation::module

#endif  // TAVELIND_SRC_AUTOMATION_MODULE_H_
