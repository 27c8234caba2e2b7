# The DVD-Video disc the tests play (tools/dvd-disc.sh: dvdauthor, spumux, genisoimage, with
# lsdvd's listing beside it), made by a CTest fixture once per tree and test run, into the tree's
# test-discs folder. A test that plays it requires the fixture QARNVOD_DVD_FIXTURE and finds the
# folder in its environment's QARNVOD_TEST_DISCS (QARNVOD_DVD_ENVIRONMENT).
include_guard(GLOBAL)
set(QARNVOD_TEST_DISCS ${CMAKE_BINARY_DIR}/test-discs)
set(QARNVOD_DVD_FIXTURE ${QARNVOD_WINE_TREE_PREFIX}dvd_disc CACHE INTERNAL "")
set(QARNVOD_DVD_ENVIRONMENT QARNVOD_TEST_DISCS=${QARNVOD_TEST_DISCS} CACHE INTERNAL "")
add_test(NAME ${QARNVOD_WINE_TREE_PREFIX}dvd.disc
         COMMAND bash ${CMAKE_SOURCE_DIR}/tools/dvd-disc.sh ${QARNVOD_TEST_DISCS})
set_tests_properties(${QARNVOD_WINE_TREE_PREFIX}dvd.disc PROPERTIES
                     FIXTURES_SETUP ${QARNVOD_DVD_FIXTURE} TIMEOUT 120)
