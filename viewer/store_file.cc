/*
 * Creates a store object in-process and drives its Load member late-bound: GetIDsOfNames turns the
 * name into a dispatch id, and Invoke calls that id with the path as its one argument. A failure
 * at creation, name lookup or loading ends in a StoreOpenError. Its reason is the description from
 * the exception record when Invoke left one, else the text StatusText makes from the status. The
 * caller receives the store only after Load has succeeded; on a throw the ComPtr releases it.
 */
#include "store_file.h"

#include <QCoreApplication>
#include <utility>

#include "persist/persistence_status.h"
#include "tavelind/interfaces.h"

namespace kestrum {

namespace {

// The statuses of saving and loading, as the library's table gives them.
using tavelind::automation::kStatusAccessDenied;
using tavelind::automation::kStatusDamaged;
using tavelind::automation::kStatusFileNotFound;
using tavelind::automation::kStatusInvalidName;
using tavelind::automation::kStatusMediumFull;
using tavelind::automation::kStatusPathNotFound;
using tavelind::automation::kStatusReadFault;
using tavelind::automation::kStatusWriteFault;

// The context of the file's texts in the catalogues.
class Text {
  Q_DECLARE_TR_FUNCTIONS(StoreFile)
};

QString Hex(HRESULT status) { return QString::asprintf("0x%08X", static_cast<unsigned>(status)); }

// The status and the description Invoke left, the deferred ones filled in first.
HRESULT ReportedStatus(automation::UniqueExcepInfo& info) {
  // FillIn has to run before scode is read, since a deferred record holds its details back until
  // then. A zero scode would read as S_OK inside an error, so E_FAIL takes its place.
  info.FillIn();
  return info.scode != 0 ? info.scode : E_FAIL;
}
QString ReportedDescription(automation::UniqueExcepInfo& info) {
  info.FillIn();
  // A missing description becomes an empty QString, which OpenStoreFile takes as the sign to fall
  // back on StatusText. The length comes from the BSTR itself, not from a search for a terminator.
  return info.bstrDescription == nullptr
             ? QString()
             : ToQString({info.bstrDescription, SysStringLen(info.bstrDescription)});
}

}  // namespace

// The base class is initialised before the members, so the message is built from path and reason
// while both still hold their text; the moves come after.
StoreOpenError::StoreOpenError(QString path, HRESULT status, QString reason)
    : std::runtime_error(
          Text::tr("cannot open the store %1: %2").arg(path, reason).toStdString()),
      path_(std::move(path)),
      status_(status),
      reason_(std::move(reason)) {}

QString StatusText(HRESULT status) {
  // QT_TRANSLATE_NOOP only marks a literal for the catalogues and yields it unchanged. The
  // translation happens once, after the switch, so a new case needs the same "StoreFile" context
  // that Text uses.
  const char* meaning = nullptr;
  switch (status) {
    case kStatusFileNotFound:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "there is no such file");
      break;
    case kStatusPathNotFound:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "a folder of the path does not exist");
      break;
    case kStatusAccessDenied:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file may not be read, or it is a folder");
      break;
    case kStatusMediumFull:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file would pass the size limit");
      break;
    case kStatusReadFault:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file could not be read");
      break;
    case kStatusWriteFault:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file could not be written");
      break;
    case kStatusInvalidName:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file name cannot stand for a file");
      break;
    case kStatusDamaged:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the file is damaged or not a store");
      break;
    case E_OUTOFMEMORY: meaning = QT_TRANSLATE_NOOP("StoreFile", "memory ran out"); break;
    case REGDB_E_CLASSNOTREG:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the store class clsKestrum is not registered");
      break;
    case E_NOINTERFACE:
      meaning = QT_TRANSLATE_NOOP("StoreFile", "the registered library cannot load stores");
      break;
    default: return Text::tr("error %1").arg(Hex(status));
  }
  return Text::tr(meaning) + QStringLiteral(" (") + Hex(status) + QLatin1Char(')');
}

automation::ComPtr<_clsKestrum2> OpenStoreFile(const QString& path) {
  automation::ComPtr<_clsKestrum2> store;
  HRESULT status = CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                                    tavelind::IID__clsKestrum2,
                                    store.put_void());
  // Success with a null pointer must not reach the calls below, which dereference the store.
  // E_POINTER has no case in StatusText, so it is shown as "error" and its hexadecimal number.
  if (SUCCEEDED(status) && !store) status = E_POINTER;
  if (FAILED(status)) throw StoreOpenError(path, status, StatusText(status));

  // LPOLESTR points to writable characters, so the name is a local array and not a pointer to a
  // literal.
  OLECHAR load_name[] = u"Load";
  LPOLESTR names[] = {load_name};
  DISPID load = DISPID_UNKNOWN;
  status = store->GetIDsOfNames(IID_NULL, names, 1, 0, &load);
  if (FAILED(status)) throw StoreOpenError(path, status, StatusText(status));

  automation::UniqueVariant file = automation::UniqueVariant::String(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()),
                                             static_cast<size_t>(path.size())));
  // A plain struct copy that shares the string with `file`. `file` remains the owner and has to
  // outlive Invoke; clearing `argument` as well would free the string twice.
  VARIANTARG argument = file.get();
  DISPPARAMS parameters{&argument, nullptr, 1, 0};
  automation::UniqueVariant result;
  automation::UniqueExcepInfo exception;
  UINT argument_error = 0;
  status = store->Invoke(load, IID_NULL, 0, DISPATCH_METHOD, &parameters, result.put(),
                         exception.put(), &argument_error);
  // DISP_E_EXCEPTION says only that the member itself failed; the status worth reporting is in the
  // exception record. Other failures, such as a rejected argument, leave the reason to StatusText.
  if (status == DISP_E_EXCEPTION) {
    const HRESULT reported = ReportedStatus(exception);
    const QString description = ReportedDescription(exception);
    throw StoreOpenError(path, reported, description.isEmpty() ? StatusText(reported) : description);
  }
  if (FAILED(status)) throw StoreOpenError(path, status, StatusText(status));
  return store;
}

}  // namespace kestrum
