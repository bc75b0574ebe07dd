/*
 * Imports three Python modules and keeps the objects found in them behind one heap pointer, which
 * the variant conversions read through Kinds(). LoadValueKinds has to run before the first such
 * read, because the pointer starts null.
 */
#include "value_kinds.h"

namespace automation_python {

namespace {
ValueKinds* g_kinds = nullptr;
}

void LoadValueKinds() {
  py::module_ values = py::module_::import("automation._values");
  py::module_ decimal = py::module_::import("decimal");
  py::module_ datetime = py::module_::import("datetime");
  auto* kinds = new ValueKinds{
      values.attr("Null"),
      values.attr("Error"),
      values.attr("Currency"),
      values.attr("ByRef"),
      values.attr("AutomationError"),
      decimal.attr("Decimal"),
      datetime.attr("datetime"),
      datetime.attr("date"),
      values.attr("_date_to_ole"),
      values.attr("_date_from_ole"),
      values.attr("_decimal_to_parts"),
      values.attr("_decimal_from_parts"),
  };
  // The new set is complete by now, so a lookup that throws leaves the earlier one in place.
  delete g_kinds;
  g_kinds = kinds;
}

const ValueKinds& Kinds() { return *g_kinds; }

}  // namespace automation_python
