// Prints the IDL of Tavelind's type library from the library's one
// description, for widl; and puts the type descriptions of a type library
// file that widl wrote into the description's order.
//
//   tavelind_idl idl OUT.idl
//   tavelind_idl order IN.tlb OUT.tlb
//
// Built for the build machine: the description is plain constant data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/text.h"
#include "description.h"
#include "reorder.h"

namespace {

using tavelind::automation::kLibrary;

std::string Ascii(const char16_t* text) {
  if (text == nullptr) throw std::runtime_error("a name is missing");
  std::string out;
  for (; *text != 0; ++text) {
    if (*text > 0x7E || *text < 0x20) throw std::runtime_error("a name is not plain ASCII");
    out += static_cast<char>(*text);
  }
  return out;
}

// IDL writes a GUID without its braces.
std::string Guid(const GUID& g) { return automation::GuidText(g).substr(1, 36); }

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string TypeName(const AutomationParamDesc& p) {
  std::string name;
  switch (p.vt) {
    case VT_UI1:
      name = "unsigned char";
      break;
    case VT_I2:
      name = "short";
      break;
    case VT_BOOL:
      name = "VARIANT_BOOL";
      break;
    case VT_BSTR:
      name = "BSTR";
      break;
    case VT_VARIANT:
      name = "VARIANT";
      break;
    case VT_UNKNOWN:
      name = "IUnknown*";  // the kind is a pointer already
      break;
    case VT_USERDEFINED:
      if (p.interface_index < 0 || p.interface_index >= kLibrary.type_count ||
          kLibrary.types[p.interface_index].kind != TKIND_DISPATCH) {
        throw std::runtime_error("a parameter names no interface of the library");
      }
      name = Ascii(kLibrary.types[p.interface_index].name);
      break;
    default:
      throw std::runtime_error("a parameter has a kind IDL is not written for");
  }
  // An interface is always reached through a pointer: VT_USERDEFINED with
  // indirection 1 is "Itf*".
  for (int i = 0; i < p.indirection; ++i) name += '*';
  return name;
}

std::string ParamAttributes(USHORT flags) {
  if (flags & (PARAMFLAG_FHASDEFAULT | PARAMFLAG_FLCID)) {
    throw std::runtime_error("default values and locale parameters are not described");
  }
  std::vector<std::string> attrs;
  if (flags & PARAMFLAG_FIN) attrs.push_back("in");
  if (flags & PARAMFLAG_FOUT) attrs.push_back("out");
  if (flags & PARAMFLAG_FRETVAL) attrs.push_back("retval");
  if (flags & PARAMFLAG_FOPT) attrs.push_back("optional");
  std::string out = "[";
  for (size_t i = 0; i < attrs.size(); ++i) out += (i ? ", " : "") + attrs[i];
  return out + "]";
}

const char* InvokeAttribute(INVOKEKIND kind) {
  switch (kind) {
    case INVOKE_FUNC:
      return "";
    case INVOKE_PROPERTYGET:
      return ", propget";
    case INVOKE_PROPERTYPUT:
      return ", propput";
    case INVOKE_PROPERTYPUTREF:
      return ", propputref";
  }
  throw std::runtime_error("a member has an unknown kind");
}

// The attributes a type's flags stand for. Flags that widl sets by itself
// (dispatchable for an interface derived from IDispatch, creatable for a
// coclass) are required rather than written.
std::vector<std::string> TypeAttributes(const AutomationTypeDesc& type) {
  struct Flag {
    WORD flag;
    const char* attribute;
  };
  std::vector<std::string> attrs{"uuid(" + Guid(type.guid) + ")"};
  WORD left = type.flags;
  auto take = [&](const Flag* flags, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (left & flags[i].flag) {
        attrs.push_back(flags[i].attribute);
        left &= static_cast<WORD>(~flags[i].flag);
      }
    }
  };
  if (type.kind == TKIND_DISPATCH) {
    if (!(type.flags & TYPEFLAG_FDUAL) || !(type.flags & TYPEFLAG_FDISPATCHABLE)) {
      throw std::runtime_error("only dual interfaces are described");
    }
    left &= static_cast<WORD>(~TYPEFLAG_FDISPATCHABLE);
    static constexpr Flag kFlags[] = {{TYPEFLAG_FHIDDEN, "hidden"},
                                      {TYPEFLAG_FDUAL, "dual"},
                                      {TYPEFLAG_FNONEXTENSIBLE, "nonextensible"},
                                      {TYPEFLAG_FOLEAUTOMATION, "oleautomation"},
                                      {TYPEFLAG_FRESTRICTED, "restricted"}};
    take(kFlags, std::size(kFlags));
  } else if (type.kind == TKIND_COCLASS) {
    if (type.flags & TYPEFLAG_FCANCREATE) {
      left &= static_cast<WORD>(~TYPEFLAG_FCANCREATE);
    } else {
      attrs.push_back("noncreatable");
    }
    static constexpr Flag kFlags[] = {{TYPEFLAG_FAPPOBJECT, "appobject"},
                                      {TYPEFLAG_FLICENSED, "licensed"},
                                      {TYPEFLAG_FHIDDEN, "hidden"},
                                      {TYPEFLAG_FCONTROL, "control"},
                                      {TYPEFLAG_FAGGREGATABLE, "aggregatable"}};
    take(kFlags, std::size(kFlags));
  } else {
    throw std::runtime_error("only dual interfaces and coclasses are described");
  }
  if (left != 0) throw std::runtime_error("a type has flags IDL is not written for");
  return attrs;
}

void WriteAttributes(std::ostream& out, const std::vector<std::string>& attrs, const char* indent) {
  out << indent << "[\n";
  for (size_t i = 0; i < attrs.size(); ++i) {
    out << indent << "  " << attrs[i] << (i + 1 < attrs.size() ? ",\n" : "\n");
  }
  out << indent << "]\n";
}

// A help text as an IDL string: plain ASCII without quotes or backslashes.
std::string HelpString(const char16_t* text) {
  const std::string ascii = Ascii(text);
  if (ascii.find_first_of("\"\\") != std::string::npos) {
    throw std::runtime_error("a help text holds a quote or a backslash");
  }
  return ", helpstring(\"" + ascii + "\")";
}

// An interface that extends another names it as its base and declares only
// the members after the base's.
void WriteInterface(std::ostream& out, int16_t index) {
  const AutomationTypeDesc& type = kLibrary.types[index];
  const int16_t base = tavelind::automation::desc::BaseOf(index);
  uint16_t first = 0;
  std::string base_name = "IDispatch";
  if (base >= 0) {
    first = kLibrary.types[base].member_count;
    base_name = Ascii(kLibrary.types[base].name);
  }
  WriteAttributes(out, TypeAttributes(type), "    ");
  out << "    interface " << Ascii(type.name) << " : " << base_name << " {\n";
  for (uint16_t m = first; m < type.member_count; ++m) {
    const AutomationMemberDesc& member = type.members[m];
    if (member.slot != 7 + m) throw std::runtime_error("members are not in slot order");
    const char16_t* help = tavelind::automation::desc::HelpOf(index, member.name);
    // The enumerator member is described hidden and restricted, as the runtime does.
    const bool enumerator = member.dispid == DISPID_NEWENUM;
    out << "        [id(" << (enumerator ? std::string("-4") : Hex(static_cast<uint32_t>(member.dispid)))
        << ")" << InvokeAttribute(member.invoke_kind) << (enumerator ? ", restricted, hidden" : "")
        << (help ? HelpString(help) : "") << "] HRESULT "
        << Ascii(member.name) << "(";
    for (uint16_t p = 0; p < member.param_count; ++p) {
      const AutomationParamDesc& param = member.params[p];
      out << (p ? ", " : "") << ParamAttributes(param.flags) << " " << TypeName(param) << " "
          << Ascii(param.name);
    }
    out << ");\n";
  }
  out << "    };\n\n";
}

void WriteCoclass(std::ostream& out, const AutomationTypeDesc& type) {
  const int16_t itf = type.default_interface;
  if (itf < 0 || itf >= kLibrary.type_count || kLibrary.types[itf].kind != TKIND_DISPATCH) {
    throw std::runtime_error("a coclass has no default interface");
  }
  WriteAttributes(out, TypeAttributes(type), "    ");
  out << "    coclass " << Ascii(type.name) << " {\n"
      << "        [default] interface " << Ascii(kLibrary.types[itf].name) << ";\n"
      << "    };\n\n";
}

std::string Idl() {
  std::ostringstream out;
  out << "// Generated from Tavelind's automation description; do not edit.\n\n"
      << "import \"oaidl.idl\";\n\n";
  // Interfaces may name one another before their definition.
  for (uint16_t t = 0; t < kLibrary.type_count; ++t) {
    if (kLibrary.types[t].kind == TKIND_DISPATCH) {
      out << "interface " << Ascii(kLibrary.types[t].name) << ";\n";
    }
  }
  char version[32];
  std::snprintf(version, sizeof version, "version(%u.%u)", kLibrary.major_version,
                kLibrary.minor_version);
  out << "\n";
  WriteAttributes(
      out, {"uuid(" + Guid(kLibrary.libid) + ")", version, "lcid(" + Hex(kLibrary.lcid) + ")"}, "");
  out << "library " << Ascii(kLibrary.name) << "\n{\n"
      << "    importlib(\"stdole2.tlb\");\n\n";
  for (uint16_t t = 0; t < kLibrary.type_count; ++t) {
    const AutomationTypeDesc& type = kLibrary.types[t];
    if (type.kind == TKIND_DISPATCH) {
      WriteInterface(out, static_cast<int16_t>(t));
    } else {
      WriteCoclass(out, type);
    }
  }
  out << "};\n";
  return out.str();
}

std::vector<uint8_t> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const char* path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "idl") == 0) {
      const std::string idl = Idl();
      WriteFile(argv[2], idl.data(), idl.size());
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "order") == 0) {
      std::vector<std::string> names;
      for (uint16_t t = 0; t < kLibrary.type_count; ++t) {
        names.push_back(Ascii(kLibrary.types[t].name));
      }
      std::vector<uint8_t> tlb = ReadFile(argv[2]);
      tavelind::windows::ReorderTypeInfos(tlb, names);
      WriteFile(argv[3], tlb.data(), tlb.size());
      return 0;
    }
    std::fprintf(stderr, "usage: %s idl OUT.idl | order IN.tlb OUT.tlb\n", argv[0]);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
}
