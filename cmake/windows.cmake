# The Windows build, cross-compiled with mingw-w64 (cmake/windows-toolchain.cmake; scripts/build-windows).
# The plug-in and the DLLs it loads land in bin/, which is all a user copies: the C++ runtime,
# libgcc and winpthread are linked in.

# The folder scripts/windows-deps prints: libcurl and OpenSSL built for Windows, with their headers.
set(ZT_WINDOWS_DEPS "" CACHE PATH "libcurl and OpenSSL cross-built by scripts/windows-deps")
if(NOT EXISTS "${ZT_WINDOWS_DEPS}/include/curl/curl.h")
  message(FATAL_ERROR "ZT_WINDOWS_DEPS must name the folder scripts/windows-deps prints")
endif()
option(ZT_WINDOWS_TESTS "Build the unit tests that apply to Windows" ON)
# The folder `scripts/windows-deps --httplib` prints: the HTTP server library of the tests, whole
# in one header (Debian's package holds only the declarations, for its compiled Linux library).
set(ZT_WINDOWS_HTTPLIB "" CACHE PATH "cpp-httplib's single header, fetched by scripts/windows-deps --httplib")
if(ZT_WINDOWS_TESTS AND NOT EXISTS "${ZT_WINDOWS_HTTPLIB}/httplib.h")
  message(FATAL_ERROR "ZT_WINDOWS_HTTPLIB must name the folder scripts/windows-deps --httplib prints")
endif()

# Header-only libraries of this machine. Their folder (/usr/include) holds the Linux C library's
# headers too, which must never reach a Windows compile: only their own folders are linked in.
set(ZT_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ZT_HOST_HEADERS})
foreach(lib nlohmann fmt)
  if(NOT EXISTS ${ZT_HOST_HEADERS}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${ZT_HOST_HEADERS}/${lib} SYMBOLIC)
  endif()
endforeach()
if(ZT_WINDOWS_TESTS)
  file(CREATE_LINK ${ZT_WINDOWS_HTTPLIB}/httplib.h ${ZT_HOST_HEADERS}/httplib.h SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZT_HOST_HEADERS})
add_library(fmt::fmt-header-only INTERFACE IMPORTED)
set_target_properties(fmt::fmt-header-only PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ZT_HOST_HEADERS}
                      INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
set(CURL_INCLUDE_DIRS ${ZT_WINDOWS_DEPS}/include)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
# Wide-character entry points and Windows 10 declarations (console virtual-terminal processing).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)

# The DLLs the plug-in loads, beside it.
set(ZT_WINDOWS_DLLS ${ZT_WINDOWS_DEPS}/bin/libcurl-4.dll ${ZT_WINDOWS_DEPS}/bin/libssl-3-x64.dll
    ${ZT_WINDOWS_DEPS}/bin/libcrypto-3-x64.dll)

function(zt_windows_targets)
  # -static: libstdc++, libgcc and winpthread inside the executable; no DLL of the compiler needed.
  target_link_options(zanthe-containers PRIVATE -static -Wl,--gc-sections)
  # Access lists and the command line (platform), the certificate store (net).
  target_link_libraries(zt_platform PUBLIC advapi32 shell32 ws2_32)
  target_link_libraries(zt_net PUBLIC crypt32)
  add_custom_target(zt_windows_dlls COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ZT_WINDOWS_DLLS}
                    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  add_dependencies(zanthe-containers zt_windows_dlls)
  if(NOT ZT_WINDOWS_TESTS)
    return()
  endif()

  # GoogleTest from Debian's sources, built with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(t gtest gtest_main gmock)
    set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
  endforeach()

  # The stand-in for docker.exe of the end-to-end checks (tests/windows/e2e.sh).
  add_executable(zt-fake-docker ${PROJECT_SOURCE_DIR}/tests/windows/fake_docker.cpp)
  target_link_options(zt-fake-docker PRIVATE -static)
  target_link_libraries(zt-fake-docker PRIVATE shell32)
  add_dependencies(zt_windows_tests zt-fake-docker)

  # Every unit test of tests/unit/ runs here too; a row that holds on POSIX systems only skips
  # itself there, saying why. Files named *_posix_test.cpp test what exists on POSIX systems alone
  # (modes, owners, signals, pipes and terminals by descriptor).
  file(GLOB ZT_WINDOWS_UNIT_TESTS RELATIVE ${PROJECT_SOURCE_DIR}/tests/unit CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/unit/*/*.cpp)
  list(FILTER ZT_WINDOWS_UNIT_TESTS EXCLUDE REGEX "_posix_test\\.cpp$")
  file(GLOB mods LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/tests/unit ${PROJECT_SOURCE_DIR}/tests/unit/*)
  foreach(mod ${mods})
    set(srcs)
    foreach(f ${ZT_WINDOWS_UNIT_TESTS})
      if(f MATCHES "^${mod}/")
        list(APPEND srcs ${PROJECT_SOURCE_DIR}/tests/unit/${f})
      endif()
    endforeach()
    if(srcs)
      add_executable(zt_unit_${mod} ${srcs})
      target_include_directories(zt_unit_${mod} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
      target_compile_options(zt_unit_${mod} PRIVATE -O0 -g0)
      # GCC 12's C++23 type_info::operator== is inline, yet libstdc++.a defines it too: a test
      # compiled at -O0 that compares type_info objects would not link (GCC bug 110572).
      target_link_options(zt_unit_${mod} PRIVATE -static -Wl,--allow-multiple-definition)
      target_link_libraries(zt_unit_${mod} PRIVATE zt_${mod} gtest gmock gtest_main)
      add_test(NAME zt_unit_${mod} COMMAND zt_unit_${mod})
      set_tests_properties(zt_unit_${mod} PROPERTIES ENVIRONMENT "ZT_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
      add_dependencies(zt_windows_tests zt_unit_${mod})
    endif()
  endforeach()

  # The tests of the HTTP stack run real local HTTP and HTTPS servers (tests/support/test_server.h)
  # with throw-away certificates: the server library compiled from its header, over the OpenSSL of
  # the DLLs, linked directly (only the plug-in must load it at run time). What the code under test
  # loads it finds beside the test programs, as the plug-in does.
  add_library(zt_test_httplib INTERFACE IMPORTED)
  set_target_properties(zt_test_httplib PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ZT_HOST_HEADERS};${ZT_WINDOWS_DEPS}/include"
    INTERFACE_COMPILE_DEFINITIONS CPPHTTPLIB_OPENSSL_SUPPORT
    INTERFACE_LINK_LIBRARIES "${ZT_WINDOWS_DEPS}/lib/libssl.dll.a;${ZT_WINDOWS_DEPS}/lib/libcrypto.dll.a;ws2_32;crypt32")
  foreach(t zt_unit_net zt_unit_common zt_unit_token_refresher)
    target_link_libraries(${t} PRIVATE zt_test_httplib)
    add_dependencies(${t} zt_windows_dlls)
  endforeach()
endfunction()
add_custom_target(zt_windows_tests)
