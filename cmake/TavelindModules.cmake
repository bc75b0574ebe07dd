# The library's modules for scripts/check-modules: which files each module
# owns, what it links, its include folders and its object files, written at
# generation time to
# ${CMAKE_BINARY_DIR}/tavelind-modules.json.
#
#   tavelind_module(target OWNS path...)   paths relative to the calling
#                                          folder; a folder owns the headers
#                                          under it, the most specific path
#                                          wins; sources are their target's
#   tavelind_write_modules()               after every module is declared

function(tavelind_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OWNS")
  set(owned)
  foreach(path IN LISTS arg_OWNS)
    cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
               OUTPUT_VARIABLE absolute)
    list(APPEND owned ${absolute})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TAVELIND_MODULES ${target})
  set_property(TARGET ${target} PROPERTY TAVELIND_OWNS ${owned})
endfunction()

function(tavelind_write_modules)
  get_property(modules GLOBAL PROPERTY TAVELIND_MODULES)
  set(body "")
  set(separator "")
  foreach(m IN LISTS modules)
    get_target_property(type ${m} TYPE)
    get_target_property(owned ${m} TAVELIND_OWNS)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(objects "")
      set(sources "")
      set(links "$<TARGET_PROPERTY:${m},INTERFACE_LINK_LIBRARIES>")
      set(includes "$<TARGET_PROPERTY:${m},INTERFACE_INCLUDE_DIRECTORIES>")
    else()
      set(objects "$<TARGET_OBJECTS:${m}>")
      set(sources "$<TARGET_PROPERTY:${m},SOURCES>")
      set(links "$<TARGET_PROPERTY:${m},LINK_LIBRARIES>")
      set(includes "$<TARGET_PROPERTY:${m},INCLUDE_DIRECTORIES>")
    endif()
    # A string, not a list: the owned paths' separators stay in the text.
    string(APPEND body "${separator}  {\"name\": \"${m}\", "
           "\"dir\": \"$<TARGET_PROPERTY:${m},SOURCE_DIR>\",\n"
           "   \"owns\": \"${owned}\",\n"
           "   \"sources\": \"${sources}\",\n"
           "   \"links\": \"${links}\",\n"
           "   \"includes\": \"${includes}\",\n"
           "   \"objects\": \"${objects}\"}")
    set(separator ",\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/tavelind-modules.json CONTENT "[\n${body}\n]\n")
endfunction()
