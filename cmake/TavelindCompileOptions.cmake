# Compile options that targets opt into one by one.
include_guard(GLOBAL)

include(CheckCXXCompilerFlag)

# GCC lets any exported function of a shared library be replaced at load
# time unless told otherwise, so it neither inlines such functions nor calls
# them directly within the library. Our libraries are not built for that.
check_cxx_compiler_flag(-fno-semantic-interposition TAVELIND_HAVE_NO_SEMANTIC_INTERPOSITION)

# For the objects that go into a shared library.
function(tavelind_no_semantic_interposition)
  if(TAVELIND_HAVE_NO_SEMANTIC_INTERPOSITION)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE
        $<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)
    endforeach()
  endif()
endfunction()
