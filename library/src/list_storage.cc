#include "list_storage.h"

namespace tavelind::internal {

template class ListStorage<ObjectType>;
template class ListStorage<StoredObject>;

}  // namespace tavelind::internal
