# Libraries that a statically linked program (its POPURAN_STATIC_LINK property on, see src/cli)
# takes as archives, while everything else links the shared library.

# The static archives of libpng and zlib, where the system has them.
find_library(POPURAN_PNG_ARCHIVE NAMES libpng16.a libpng.a)
find_library(POPURAN_Z_ARCHIVE NAMES libz.a)
find_library(POPURAN_JPEG_ARCHIVE NAMES libjpeg.a)

# Links target (with scope PUBLIC or PRIVATE) with the imported shared library, or, in a program
# linked statically, with the archives that follow.
function(popuran_link_shared_or_archives target scope imported)
  list(JOIN ARGN ";" archives)
  target_link_libraries(${target} ${scope}
    "$<IF:$<BOOL:$<TARGET_PROPERTY:POPURAN_STATIC_LINK>>,${archives},${imported}>")
endfunction()
