/* A C caller of the installed packages: creates a store by its program
 * identifier through the automation runtime alone, adds a type and an object,
 * and reads the counts back through the interface's slots.
 * Build: cc store_by_progid.c $(pkg-config --cflags --libs automation) */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

typedef int32_t HRESULT;
typedef struct {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;

HRESULT CLSIDFromProgID(const char16_t* progid, GUID* clsid);
HRESULT CoCreateInstance(const GUID* clsid, void* outer, uint32_t clsctx, const GUID* iid,
                         void** out);

enum { CLSCTX_INPROC_SERVER = 1 };
static const GUID kClsidClsKestrum = {
    0x9FFE00F0, 0x3C40, 0x4A34, {0x86, 0x42, 0x16, 0x41, 0xB7, 0xDD, 0x1D, 0xF1}};
static const GUID kIidClsKestrum = {
    0x1E16B886, 0x5351, 0x45FA, {0x86, 0xCD, 0x37, 0x22, 0xA2, 0xF8, 0x29, 0x3F}};

/* Slots of _clsKestrum used here. */
typedef uint32_t (*ReleaseSlot)(void* self);
typedef HRESULT (*CountSlot)(void* self, int16_t* count);
typedef HRESULT (*AddNewSlot)(void* self, int16_t type, int16_t object, int16_t* ok);
enum { kRelease = 2, kTypeCount = 8, kCurrentTypeObjectsCount = 9, kAddNew = 14 };

int main(void) {
  GUID clsid;
  HRESULT hr = CLSIDFromProgID(u"Tavelind.clsKestrum", &clsid);
  if (hr != 0 || memcmp(&clsid, &kClsidClsKestrum, sizeof clsid) != 0) {
    fprintf(stderr, "CLSIDFromProgID(Tavelind.clsKestrum): 0x%08X\n", (unsigned)hr);
    return 1;
  }
  void* store = NULL;
  hr = CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &kIidClsKestrum, &store);
  if (hr != 0 || store == NULL) {
    fprintf(stderr, "CoCreateInstance: 0x%08X\n", (unsigned)hr);
    return 1;
  }
  void** slots = *(void***)store;
  int16_t added_type = 0, added_object = 0, types = 0, objects = 0;
  int failed = ((AddNewSlot)slots[kAddNew])(store, 0, 0, &added_type) != 0 ||
               ((AddNewSlot)slots[kAddNew])(store, 1, 1, &added_object) != 0 ||
               ((CountSlot)slots[kTypeCount])(store, &types) != 0 ||
               ((CountSlot)slots[kCurrentTypeObjectsCount])(store, &objects) != 0;
  ((ReleaseSlot)slots[kRelease])(store);
  printf("types %d, objects %d\n", types, objects);
  return failed || added_type != -1 || added_object != -1 || types != 1 || objects != 1;
}
