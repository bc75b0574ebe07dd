# Compile options that targets opt into one by one.
include_guard(GLOBAL)

include(CheckCXXCompilerFlag)

# GCC lets any exported function of a shared library be replaced at load
# time unless told otherwise, so it neither inlines such functions nor calls
# them directly within the library. Our libraries are not built for that.
check_cxx_compiler_flag(-fno-semantic-interposition TAVELIND_HAVE_NO_SEMANTIC_INTERPOSITION)

# For every target whose objects go into one of our shared libraries or
# modules (object libraries included).
#
# GCC marks some objects of the standard headers (std::piecewise_construct,
# the digit tables of std::to_chars, inline statics of templates) unique, and
# glibc then never unloads a library that defines one: a server could not be
# let go by CoFreeUnusedLibraries, nor the runtime after a dlclose of what
# brought it in. Without them each library keeps its own copy, which those
# constants allow.
function(tavelind_shared_object_code)
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
    if(TAVELIND_HAVE_NO_SEMANTIC_INTERPOSITION)
      target_compile_options(${target} PRIVATE
        $<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
    endif()
  endforeach()
endfunction()
