# The message catalogues are compiled at build time into constant tables sorted by ID, one per
# locale; every *.all.json in the resources folder is compiled in.

function(zt_attach_catalogues target)
  set(resources ${PROJECT_SOURCE_DIR}/src/containers-plugin/i18n/resources)
  file(GLOB catalogues CONFIGURE_DEPENDS ${resources}/*.all.json)
  list(SORT catalogues)
  # A cross build cannot run the tool it would build: it is given one built for this machine.
  set(ZT_EMBED_TOOL "" CACHE FILEPATH "A zt-embed built for the build machine (cross builds)")
  if(ZT_EMBED_TOOL)
    set(embed ${ZT_EMBED_TOOL})
  else()
    set(embed zt-embed)
  endif()
  if(NOT ZT_EMBED_TOOL AND NOT TARGET zt-embed)
    # The tool reads the catalogues with the program's own reader and packs them with its own code.
    add_executable(zt-embed ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp
                   ${PROJECT_SOURCE_DIR}/src/containers-plugin/i18n/catalogue_reader.cpp
                   ${PROJECT_SOURCE_DIR}/src/containers-plugin/i18n/catalogue_table.cpp)
    target_include_directories(zt-embed PRIVATE ${PROJECT_SOURCE_DIR}/src)
    set_target_properties(zt-embed PROPERTIES UNITY_BUILD OFF)
  endif()
  set(generated ${PROJECT_BINARY_DIR}/generated/compiled_catalogues.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND ${embed} ${generated} ${catalogues}
    DEPENDS ${embed} ${catalogues}
    COMMENT "Compiling the message catalogues into tables"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
