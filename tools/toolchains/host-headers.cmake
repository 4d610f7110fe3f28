# The cross compilers see the host's header-only libraries, Boost and Eigen, through a folder of
# links to their folders alone: /usr/include itself holds the host's C library headers.
set(QUARVO_HOST_HEADERS "${CMAKE_BINARY_DIR}/host-headers" CACHE PATH
    "Folder of links to the host's Boost and Eigen headers for the cross compiler")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUARVO_HOST_HEADERS)
file(MAKE_DIRECTORY "${QUARVO_HOST_HEADERS}/include")
foreach(folder boost eigen3)
    if(EXISTS "/usr/include/${folder}" AND NOT EXISTS "${QUARVO_HOST_HEADERS}/include/${folder}")
        file(CREATE_LINK "/usr/include/${folder}" "${QUARVO_HOST_HEADERS}/include/${folder}"
             SYMBOLIC)
    endif()
endforeach()

# Libraries, headers and package files only from there; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${QUARVO_HOST_HEADERS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
