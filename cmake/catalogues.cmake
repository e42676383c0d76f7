# The message catalogues are compressed at build time and compiled into the program as a table of
# embedded resources; every *.all.json in the resources folder is embedded.

function(zt_attach_catalogues target)
  set(resources ${PROJECT_SOURCE_DIR}/src/containers-plugin/i18n/resources)
  file(GLOB catalogues CONFIGURE_DEPENDS ${resources}/*.all.json)
  list(SORT catalogues)
  if(NOT TARGET zt-embed)
    add_executable(zt-embed ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp)
    target_link_libraries(zt-embed PRIVATE ZLIB::ZLIB nlohmann_json::nlohmann_json)
  endif()
  set(generated ${PROJECT_BINARY_DIR}/generated/embedded_catalogues.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated
    COMMAND zt-embed ${generated} containers-plugin/i18n/resources/ ${catalogues}
    DEPENDS zt-embed ${catalogues}
    COMMENT "Embedding the message catalogues"
    VERBATIM)
  target_sources(${target} PRIVATE ${generated})
endfunction()
