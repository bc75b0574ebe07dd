// Objects that hold one another through their property values, released as
// a whole by dropping the first: the depth of the teardown must not grow
// with the length of the chain.
#include <gtest/gtest.h>

#include "server.h"

namespace client {
namespace {

// Links `length` new instances of clsid, each holding the next in its one
// property value (a store through its current object's), and returns the
// first; only the chain keeps the others alive.
Ptr Chain(const GUID& clsid, const GUID& iid, int length) {
  Ptr factory;
  EXPECT_EQ(ClassObject(clsid, factory.put_void()), S_OK);
  Ptr next;
  for (int i = 0; i < length; ++i) {
    Ptr link;
    const HRESULT hr = Call(factory.get(), 3, static_cast<void*>(nullptr), &iid, link.put_void());
    if (hr != S_OK) {
      ADD_FAILURE() << "creation " << i << ": " << hr;
      return Ptr();
    }
    Ptr holder;  // the object whose value holds the next link
    if (clsid == kClsidKestrum) {
      AddNew(link.get(), 0, 0);
      AddNew(link.get(), 1, 1);
      holder = Current(link.get());
    } else {
      holder = Ptr(link.get());
      AddRef(holder.get());
    }
    EXPECT_EQ(Call(holder.get(), kPutCount, SHORT{1}), S_OK);
    if (next) {
      Var value = Var::Dispatch(next.get());
      EXPECT_EQ(Call(holder.get(), kSetPropertyValue, *value, SHORT{1}), S_OK);
    }
    next = std::move(link);
  }
  return next;
}

TEST(ChainTest, ALongChainIsReleasedWhateverItsLength) {
  struct Case {
    const char* kind;
    GUID clsid;
    GUID iid;
    int length;
  };
  const Case cases[] = {
      {"objects", kClsidObject, kIidObject, 1000000},
      {"stores", kClsidKestrum, kIidKestrum, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Ptr first = Chain(c.clsid, c.iid, c.length);
    ASSERT_TRUE(first);
    first.reset();  // the whole chain goes here
    EXPECT_EQ(CanUnloadNow(), S_OK) << "every instance of the chain is gone";
  }
}

}  // namespace
}  // namespace client
