# Read by ctest after the test programs' own lists (gtest_discover_tests), so every test is known by
# then. Gives the tests of concurrent code the label "concurrency": the ThreadSanitizer pass runs
# those (ctest -L concurrency). They are the suites and tests whose names say so ("Concurrency",
# "Concurrent", "...Concurrently") and the suites listed here, whose code under test runs its work
# concurrently although their names do not say so.
# ZT_TEST_PROGRAMS is set before this file by the build folder's CTestTestfile.cmake.
set(zt_concurrent_suites
  InfoCommand   # info sends its four queries at once
)
foreach(program IN LISTS ZT_TEST_PROGRAMS)
  foreach(test IN LISTS ${program}_TESTS)
    # A test is "Suite.Name", or "Prefix/Suite.Name/N" for a parameterised one.
    string(REGEX REPLACE "^([^/]*/)?([^.]*)\\..*$" "\\2" suite "${test}")
    list(FIND zt_concurrent_suites "${suite}" listed)   # (ctest reads this with no policy set: no IN_LIST)
    if(test MATCHES "Concurren" OR NOT listed EQUAL -1)
      set_tests_properties("${test}" PROPERTIES LABELS concurrency)
    endif()
  endforeach()
endforeach()
