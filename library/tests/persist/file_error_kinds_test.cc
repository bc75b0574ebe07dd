// The kinds of file errors: what the system's codes stand for, and the
// statuses the automation face gives each.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "file_steps.h"
#include "persist/persistence_status.h"

namespace {

using tavelind::FileErrorKind;
using tavelind::StoreFileError;
using tavelind::automation::Access;
using tavelind::automation::FileErrorStatus;
namespace status = tavelind::automation;

// An error as the system reports it, its kind read from its code.
StoreFileError FromCode(int code) { return StoreFileError("f.tvs", "open", code, "the reason"); }

TEST(FileErrorKinds, EachSystemCodeGivesItsStatusOnLoadAndSave) {
  struct Case {
    int code;
    HRESULT load;
    HRESULT save;
  };
  const Case cases[] = {
      // Saving into a folder that is missing.
      {ENOENT, status::kStatusFileNotFound, status::kStatusPathNotFound},
      {ENOTDIR, status::kStatusPathNotFound, status::kStatusPathNotFound},
      {ENAMETOOLONG, status::kStatusPathNotFound, status::kStatusPathNotFound},
      {ELOOP, status::kStatusPathNotFound, status::kStatusPathNotFound},
      {EACCES, status::kStatusAccessDenied, status::kStatusAccessDenied},
      {EPERM, status::kStatusAccessDenied, status::kStatusAccessDenied},
      {EROFS, status::kStatusAccessDenied, status::kStatusAccessDenied},
      {EISDIR, status::kStatusAccessDenied, status::kStatusAccessDenied},
      {ETXTBSY, status::kStatusAccessDenied, status::kStatusAccessDenied},
      {EILSEQ, E_INVALIDARG, E_INVALIDARG},
      {EINVAL, E_INVALIDARG, E_INVALIDARG},
      {ENOSPC, status::kStatusMediumFull, status::kStatusMediumFull},
      {EDQUOT, status::kStatusMediumFull, status::kStatusMediumFull},
      {EFBIG, status::kStatusMediumFull, status::kStatusMediumFull},
      {EIO, status::kStatusReadFault, status::kStatusWriteFault},
      {EBADF, status::kStatusReadFault, status::kStatusWriteFault},
      {0, status::kStatusReadFault, status::kStatusWriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("errno " + std::to_string(c.code));
    const StoreFileError error = FromCode(c.code);
    EXPECT_EQ(FileErrorStatus(error, Access::kRead), c.load);
    EXPECT_EQ(FileErrorStatus(error, Access::kWrite), c.save);
  }
}

// A refusal the library makes itself carries a system code; an error built
// again from that code alone (as callers of the public constructor do) must
// mean the same to every caller of the table.
TEST(FileErrorKinds, ARefusalsCodeMeansWhatItsKindMeans) {
  for (size_t i = 0; i < tavelind::kFileErrorKindCount; ++i) {
    const auto kind = static_cast<FileErrorKind>(i);
    SCOPED_TRACE("kind " + std::to_string(i));
    const StoreFileError refused = tavelind::port::Refusal("f.tvs", "read", kind, "the reason");
    EXPECT_EQ(refused.kind(), kind);
    EXPECT_EQ(refused.system_error(), "the reason");
    const StoreFileError again = FromCode(refused.system_code());
    for (const Access access : {Access::kRead, Access::kWrite}) {
      EXPECT_EQ(FileErrorStatus(again, access), FileErrorStatus(refused, access));
    }
    EXPECT_EQ(status::FileErrorRowOf(again.kind()).exit_code,
              status::FileErrorRowOf(kind).exit_code);
  }
}

}  // namespace
