# zeraz_add_library(NAME DIRS dir... [EXCLUDE regex...] LIBS lib... [PRIVATE_LIBS lib...])
# Builds a static library from every .cpp/.h/.ui/.qrc in the given folders (not recursive).
#
# Headers are included by their path below src/ ("store/CoreDataRepository.h"). Each library
# publishes only its own headers: they are linked into build/include/<NAME>/<path below src>/,
# and that folder is the library's only include folder. A file therefore sees the headers of
# its own library and of the libraries it links, and nothing else: an include of a layer it
# does not link fails to compile.
function(zeraz_add_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LIBS;PRIVATE_LIBS;EXCLUDE" ${ARGN})
    set(sources)
    set(include_root "${CMAKE_BINARY_DIR}/include/${name}")
    file(REMOVE_RECURSE "${include_root}")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS
            "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.ui" "${dir}/*.qrc")
        foreach(pattern IN LISTS ARG_EXCLUDE)
            list(FILTER found EXCLUDE REGEX "${pattern}")
        endforeach()
        list(APPEND sources ${found})
        zeraz_publish_headers("${include_root}" "${dir}" ${found})
    endforeach()
    if(NOT sources)
        message(FATAL_ERROR "${name}: no sources in ${ARG_DIRS}")
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${include_root}")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_target_properties(${name} PROPERTIES AUTOUIC_SEARCH_PATHS "${ARG_DIRS}")
endfunction()

# Links the headers among `files` that sit in `dir` into `include_root`, under their path
# below src/.
function(zeraz_publish_headers include_root dir)
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}/src" "${dir}")
    if(relative MATCHES "^\\.\\.")
        message(FATAL_ERROR "${dir} is not below src/")
    endif()
    foreach(file IN LISTS ARGN)
        if(file MATCHES "\\.h$")
            get_filename_component(file_name "${file}" NAME)
            file(MAKE_DIRECTORY "${include_root}/${relative}")
            file(CREATE_LINK "${file}" "${include_root}/${relative}/${file_name}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

# zeraz_add_test(NAME SOURCES a.cpp b.cpp LIBS lib... [GUI])
# One executable per test file group; GUI tests get a QApplication on the xcb platform
# and run under the private X server that the test harness starts.
function(zeraz_add_test name)
    cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_GUI)
        target_link_libraries(${name} PRIVATE zeraz_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE zeraz_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
    add_test(NAME ${name} COMMAND ${name})
    set(labels ${ARG_LABELS})
    if(ARG_GUI)
        list(APPEND labels display)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
        ENVIRONMENT "ZERAZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};ZERAZ_BINARY_DIR=${CMAKE_BINARY_DIR};QT_XCB_GL_INTEGRATION=none")
endfunction()
