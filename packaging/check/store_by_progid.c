/* A C caller of the installed packages: creates a store by its program
 * identifier through the automation runtime's own header alone, adds a type
 * and an object, and reads the counts back through the interface's slots.
 * Build: cc store_by_progid.c $(pkg-config --cflags --libs automation) */
#include <automation/runtime.h>
#include <stdio.h>

static const CLSID kClsidClsKestrum = {
    0x9FFE00F0, 0x3C40, 0x4A34, {0x86, 0x42, 0x16, 0x41, 0xB7, 0xDD, 0x1D, 0xF1}};
static const IID kIidClsKestrum = {
    0x1E16B886, 0x5351, 0x45FA, {0x86, 0xCD, 0x37, 0x22, 0xA2, 0xF8, 0x29, 0x3F}};

/* The slots of _clsKestrum used here, after IUnknown's and IDispatch's. */
typedef void (*AnySlot)(void);
typedef HRESULT (*CountSlot)(IDispatch* self, SHORT* count);
typedef HRESULT (*AddNewSlot)(IDispatch* self, SHORT type, SHORT object, SHORT* ok);
enum { kTypeCount = 8, kCurrentTypeObjectsCount = 9, kAddNew = 14 };

int main(void) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(u"Tavelind.clsKestrum", &clsid);
  if (FAILED(hr) || !IsEqualGUID(&clsid, &kClsidClsKestrum)) {
    fprintf(stderr, "CLSIDFromProgID(Tavelind.clsKestrum): 0x%08X\n", (unsigned)hr);
    return 1;
  }
  IDispatch* store = NULL;
  hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &kIidClsKestrum, (void**)&store);
  if (FAILED(hr) || store == NULL) {
    fprintf(stderr, "CoCreateInstance: 0x%08X\n", (unsigned)hr);
    return 1;
  }
  /* A dual interface: IDispatch's table, continued by the class's own slots. */
  const AnySlot* slots = (const AnySlot*)store->lpVtbl;
  UINT infos = 0;
  SHORT added_type = 0, added_object = 0, types = 0, objects = 0;
  int failed = store->lpVtbl->GetTypeInfoCount(store, &infos) != S_OK ||
               ((AddNewSlot)slots[kAddNew])(store, 0, 0, &added_type) != S_OK ||
               ((AddNewSlot)slots[kAddNew])(store, 1, 1, &added_object) != S_OK ||
               ((CountSlot)slots[kTypeCount])(store, &types) != S_OK ||
               ((CountSlot)slots[kCurrentTypeObjectsCount])(store, &objects) != S_OK;
  store->lpVtbl->Release(store);
  printf("types %d, objects %d, type infos %u\n", types, objects, infos);
  return failed || added_type != VARIANT_TRUE || added_object != VARIANT_TRUE || types != 1 ||
         objects != 1 || infos != 1;
}
