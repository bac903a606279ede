# Builds the browser view's files into the monitor: each as it is and compressed with gzip and
# brotli (CompressAsset.cmake), so that a browser is sent the coding it accepts at once.
# .incbin puts each file's bytes between two symbols in read-only data as they are, where a
# generated C++ array would give the compiler megabytes of numbers to read.
#
#   velomar_embed_web_assets(SOURCE <file.cpp> COMPRESSED <variable> STAMP <file> STAMPED <dir>
#     ASSETS "<path served>|<content type>|<file>"...)
#
# writes SOURCE (from WebAssets.cpp.in: WebAssets() tables them) and sets COMPRESSED to the
# compressed files, which the target that compiles SOURCE must list. Files under STAMPED
# are made by the command whose output is STAMP.
find_program(VELOMAR_GZIP gzip REQUIRED)
find_program(VELOMAR_BROTLI brotli REQUIRED)
set(VELOMAR_EMBED_DIR ${CMAKE_CURRENT_LIST_DIR})

# The assembly and the declarations that put File's bytes between Symbol and SymbolEnd.
function(velomar_web_incbin symbol file)
  string(APPEND web_asm "  \".balign 16\\n.globl ${symbol}\\n.hidden ${symbol}\\n${symbol}:\\n.incbin \\\"${file}\\\"\\n\"\n")
  string(APPEND web_asm "  \".globl ${symbol}End\\n.hidden ${symbol}End\\n${symbol}End:\\n\"\n")
  string(APPEND web_decls "  extern const char ${symbol}[];\n  extern const char ${symbol}End[];\n")
  set(web_asm "${web_asm}" PARENT_SCOPE)
  set(web_decls "${web_decls}" PARENT_SCOPE)
endfunction()

function(velomar_embed_web_assets)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;COMPRESSED;STAMP;STAMPED" "ASSETS")
  set(compressed_dir ${CMAKE_CURRENT_BINARY_DIR}/web-compressed)
  file(MAKE_DIRECTORY ${compressed_dir})
  set(web_asm "")
  set(web_table "")
  set(web_decls "")
  set(web_files "")
  set(web_compressed "")
  set(index 0)
  foreach(asset IN LISTS arg_ASSETS)
    string(REPLACE "|" ";" fields "${asset}")
    list(GET fields 0 path)
    list(GET fields 1 type)
    list(GET fields 2 file)
    set(compressed ${compressed_dir}/asset${index})
    # A stamped file is known by its stamp: Unix Makefiles have no rule for a byproduct.
    string(FIND "${file}" "${arg_STAMPED}/" stamped)
    set(made_from ${file})
    if(stamped EQUAL 0)
      set(made_from "")
    endif()
    add_custom_command(
      OUTPUT ${compressed}.gz ${compressed}.br
      COMMAND ${CMAKE_COMMAND} -DInput=${file} -DOutput=${compressed} -DGzip=${VELOMAR_GZIP} -DBrotli=${VELOMAR_BROTLI}
        -P ${VELOMAR_EMBED_DIR}/CompressAsset.cmake
      DEPENDS ${made_from} ${arg_STAMP} ${VELOMAR_EMBED_DIR}/CompressAsset.cmake
      COMMENT "Compressing ${path} for the browser view")
    set(begin VelomarWebAsset${index})
    velomar_web_incbin(${begin} ${file})
    velomar_web_incbin(${begin}Gzip ${compressed}.gz)
    velomar_web_incbin(${begin}Brotli ${compressed}.br)
    string(APPEND web_table "      {\"${path}\", \"${type}\", Bytes(${begin}, ${begin}End), Bytes(${begin}Gzip, ${begin}GzipEnd), Bytes(${begin}Brotli, ${begin}BrotliEnd)},\n")
    list(APPEND web_files ${file})
    list(APPEND web_compressed ${compressed}.gz ${compressed}.br)
    math(EXPR index "${index} + 1")
  endforeach()
  set(web_count ${index})
  configure_file(${VELOMAR_EMBED_DIR}/WebAssets.cpp.in ${arg_SOURCE} @ONLY)
  set_source_files_properties(${arg_SOURCE} PROPERTIES OBJECT_DEPENDS "${web_files};${web_compressed};${arg_STAMP}")
  set(${arg_COMPRESSED} "${web_compressed}" PARENT_SCOPE)
endfunction()
