#include "automation_support.h"

#include <QDateTime>
#include <cstdio>
#include <new>

namespace kestrum {

namespace {

std::string Describe(const char* member, HRESULT status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  return std::string(member) + " failed with " + code;
}

QString RealText(double value, int digits) { return QString::number(value, 'g', digits); }

QString DecimalText(const DECIMAL& d) {
  unsigned __int128 mantissa = (static_cast<unsigned __int128>(d.Hi32) << 64) | d.Lo64;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mantissa % 10)));
    mantissa /= 10;
  } while (mantissa != 0);
  if (d.scale > 0) {
    while (digits.size() <= d.scale) digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - d.scale, '.');
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if ((d.sign & DECIMAL_NEG) != 0 && digits != "0") digits.insert(digits.begin(), '-');
  return QString::fromLatin1(digits.c_str());
}

QString DateText(double days) {
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  // Before the epoch the fraction still counts forward from midnight.
  const double whole = days < 0 ? -static_cast<double>(static_cast<int64_t>(-days))
                                : static_cast<double>(static_cast<int64_t>(days));
  const double fraction = days < 0 ? whole - days : days - whole;
  const QDateTime at = epoch.addDays(static_cast<qint64>(whole))
                           .addMSecs(static_cast<qint64>(fraction * 86400.0 * 1000.0 + 0.5));
  if (at.time() == QTime(0, 0)) return at.date().toString(u"yyyy-MM-dd");
  return at.toString(u"yyyy-MM-dd hh:mm:ss");
}

}  // namespace

AutomationError::AutomationError(const char* member, HRESULT status)
    : std::runtime_error(Describe(member, status)), member_(member), status_(status) {}

Bstr::Bstr(std::u16string_view text)
    : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
  if (b_ == nullptr) throw std::bad_alloc();
}

Var Var::String(std::u16string_view text) {
  Var v;
  v.v_.vt = VT_BSTR;
  v.v_.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (v.v_.bstrVal == nullptr) throw std::bad_alloc();
  return v;
}

Var Var::Missing() noexcept {
  Var v;
  v.v_.vt = VT_ERROR;
  v.v_.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ValueText(const VARIANT& value) {
  const bool byref = (value.vt & VT_BYREF) != 0;
  const VARTYPE kind = value.vt & ~VT_BYREF;
  if (byref && value.byref == nullptr) throw AutomationError("text of a value", E_POINTER);
  if (kind == VT_VARIANT && byref) return ValueText(*value.pvarVal);
  // Reads the value in place or through its reference.
  auto at = [&](auto field, auto pointer) { return byref ? *(value.*pointer) : value.*field; };
  switch (kind) {
    case VT_EMPTY:
    case VT_NULL:
      return QString();
    case VT_BSTR: {
      const BSTR text = at(&VARIANT::bstrVal, &VARIANT::pbstrVal);
      return text == nullptr ? QString() : ToQString({text, SysStringLen(text)});
    }
    case VT_I1: return QString::number(at(&VARIANT::cVal, &VARIANT::pcVal));
    case VT_UI1: return QString::number(at(&VARIANT::bVal, &VARIANT::pbVal));
    case VT_I2: return QString::number(at(&VARIANT::iVal, &VARIANT::piVal));
    case VT_UI2: return QString::number(at(&VARIANT::uiVal, &VARIANT::puiVal));
    case VT_I4: return QString::number(at(&VARIANT::lVal, &VARIANT::plVal));
    case VT_UI4: return QString::number(at(&VARIANT::ulVal, &VARIANT::pulVal));
    case VT_INT: return QString::number(at(&VARIANT::intVal, &VARIANT::pintVal));
    case VT_UINT: return QString::number(at(&VARIANT::uintVal, &VARIANT::puintVal));
    case VT_I8: return QString::number(at(&VARIANT::llVal, &VARIANT::pllVal));
    case VT_UI8: return QString::number(at(&VARIANT::ullVal, &VARIANT::pullVal));
    // Single precision shows 7 significant digits, double precision 15.
    case VT_R4: return RealText(at(&VARIANT::fltVal, &VARIANT::pfltVal), 7);
    case VT_R8: return RealText(at(&VARIANT::dblVal, &VARIANT::pdblVal), 15);
    case VT_BOOL:
      return at(&VARIANT::boolVal, &VARIANT::pboolVal) != VARIANT_FALSE ? QStringLiteral("True")
                                                                        : QStringLiteral("False");
    case VT_CY: {
      const CY cy = at(&VARIANT::cyVal, &VARIANT::pcyVal);
      DECIMAL d{};
      d.scale = 4;
      d.sign = cy.int64 < 0 ? DECIMAL_NEG : 0;
      d.Lo64 = cy.int64 < 0 ? 0 - static_cast<uint64_t>(cy.int64) : static_cast<uint64_t>(cy.int64);
      return DecimalText(d);
    }
    case VT_DECIMAL: return DecimalText(byref ? *value.pdecVal : value.decVal);
    case VT_DATE: return DateText(at(&VARIANT::date, &VARIANT::pdate));
    case VT_ERROR:
      return QStringLiteral("Error ") + QString::number(static_cast<uint32_t>(at(&VARIANT::scode, &VARIANT::pscode)));
    default:
      // Objects, arrays and records have no text form.
      throw AutomationError("text of a value", CTL_E_TYPEMISMATCH);
  }
}

_clsKestrum* LazyStore::get() {
  if (!store_) {
    const HRESULT status =
        CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                         tavelind::IID__clsKestrum, reinterpret_cast<void**>(store_.Receive()));
    if (FAILED(status) || !store_) {
      store_.Reset();
      throw CreationError(FAILED(status) ? status : E_POINTER);
    }
  }
  return store_.get();
}

ComRef<_clsObject> CurrentObject(_clsKestrum* store) {
  ComRef<_clsObject> object;
  Check(store->get_clsObject(object.Receive()), "clsKestrum.clsObject");
  if (!object) throw AutomationError("clsKestrum.clsObject", E_POINTER);
  return object;
}

}  // namespace kestrum
