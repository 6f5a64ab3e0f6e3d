# The code generators of the mtd16 library, one unit per generator.
target_sources(mtd16 PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cheader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cheader.h
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-lua.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-lua.h
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cppenum.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cppenum.h
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cpplut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-cpplut.h
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-csharp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mtd16-csharp.h)
