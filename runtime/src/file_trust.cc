/*
 * Walks a path entry by entry with lstat, holding a queue of names still to visit and the
 * link-free prefix already accepted. Each status goes to Distrust, whose empty answer means no
 * objection and whose text otherwise ends the walk and becomes part of the reported reason.
 * Symbolic links are not left to the kernel: their targets are split and put back at the front of
 * the queue, so the folders they lead through are judged like the rest.
 */
#include "file_trust.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace automation::internal {

std::string Distrust(const struct stat& st, TrustUse use) {
  const uid_t me = geteuid();
  // With effective uid 1000, a file owned by root passes this test for kRead but not for kWrite,
  // and one owned by uid 1001 passes for neither.
  if (st.st_uid != me && (use == TrustUse::kWrite || st.st_uid != 0))
    return "is owned by another user (uid " + std::to_string(st.st_uid) + ")";
  // A symbolic link's own mode means nothing: only its owner can change it.
  if (S_ISLNK(st.st_mode)) return {};
  // A folder with mode 1777 passes, one with 0777 does not; on a regular file the sticky bit
  // excuses nothing.
  const bool sticky_folder = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
  if (!sticky_folder && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "is writable by group or others";
  return {};
}

namespace {

// Adds the names between the slashes of `path`, in order, before or after
// those already in `out`.
void Split(const std::string& path, std::deque<std::string>* out, bool in_front) {
  std::vector<std::string> parts;
  // Empty names are dropped, so "/usr//lib/" gives "usr" and "lib".
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  if (in_front)
    out->insert(out->begin(), parts.begin(), parts.end());
  else
    out->insert(out->end(), parts.begin(), parts.end());
}

LibraryPlace Failed(PlaceCheck check, std::string why) {
  LibraryPlace place;
  place.check = check;
  place.why = std::move(why);
  return place;
}

}  // namespace

LibraryPlace CheckLibraryPlace(const std::string& path) {
  if (path.empty()) return Failed(PlaceCheck::kMissing, std::strerror(ENOENT));
  std::deque<std::string> rest;
  if (path.front() != '/') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr)
      return Failed(PlaceCheck::kFailed,
                    std::string("the current folder: ") + std::strerror(errno));
    Split(here, &rest, false);
  }
  Split(path, &rest, false);

  // `current` is a real path: no symbolic link in it, every folder judged.
  std::string current;
  struct stat st;
  if (lstat("/", &st) != 0)
    return Failed(PlaceCheck::kFailed, std::string("/: ") + std::strerror(errno));
  if (const std::string why = Distrust(st, TrustUse::kRead); !why.empty())
    return Failed(PlaceCheck::kDistrusted, "the folder / " + why);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      // No link is left in `current`, so cutting its last name gives the real parent: "/usr/lib"
      // becomes "/usr", "/usr" becomes empty, and the root stays empty.
      current.erase(current.empty() ? 0 : current.rfind('/'));
      continue;
    }
    const std::string next = current + "/" + name;
    if (lstat(next.c_str(), &st) != 0) {
      // Saved first, because building the message may change errno.
      const int error = errno;
      return Failed(
          error == ENOENT || error == ENOTDIR ? PlaceCheck::kMissing : PlaceCheck::kFailed,
          next + ": " + std::strerror(error));
    }
    if (S_ISLNK(st.st_mode)) {
      // Its folder is trusted; the link itself must be too, since under a
      // sticky folder its owner may still replace it.
      if (const std::string why = Distrust(st, TrustUse::kRead); !why.empty())
        return Failed(PlaceCheck::kDistrusted, "the symbolic link " + next + " " + why);
      if (++links > 40) return Failed(PlaceCheck::kFailed, path + ": " + std::strerror(ELOOP));
      // Some file systems report size 0 for a link, hence PATH_MAX. The extra byte reveals
      // truncation: a result that fills the buffer may be cut short and is refused.
      std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = readlink(next.c_str(), target.data(), target.size());
      if (n < 0 || static_cast<size_t>(n) >= target.size())
        return Failed(PlaceCheck::kFailed, next + ": cannot read the symbolic link");
      const std::string to(target.data(), static_cast<size_t>(n));
      // With "x.so" still queued, a target "../lib" makes the queue "..", "lib", "x.so". A
      // relative target continues from the link's own folder, an absolute one from the root.
      Split(to, &rest, true);
      if (!to.empty() && to.front() == '/') current.clear();
      continue;
    }
    const bool last = rest.empty();
    if (!last && !S_ISDIR(st.st_mode))
      return Failed(PlaceCheck::kMissing, next + ": " + std::strerror(ENOTDIR));
    if (last && !S_ISREG(st.st_mode))
      return Failed(PlaceCheck::kFailed, next + " is not a regular file");
    if (const std::string why = Distrust(st, TrustUse::kRead); !why.empty())
      return Failed(PlaceCheck::kDistrusted,
                    (last ? "the file " : "the folder ") + next + " " + why);
    current = next;
  }
  // A path such as "/" or one ending in ".." runs out of names while `st` still describes a
  // folder.
  if (!S_ISREG(st.st_mode)) return Failed(PlaceCheck::kFailed, path + " is not a regular file");
  LibraryPlace place;
  place.check = PlaceCheck::kTrusted;
  place.resolved = current;
  return place;
}

}  // namespace automation::internal
