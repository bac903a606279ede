# Writes Input compressed as Output.gz and Output.br, once at build time: compressing a
# megabyte of three.js for each request kept a busy machine's browser waiting for seconds.
foreach(tool Gzip Brotli)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "CompressAsset.cmake needs -D${tool}=<path to the program>")
  endif()
endforeach()
# -n leaves the file's name and time out, so the same input gives the same bytes.
execute_process(COMMAND ${Gzip} -9 -n -c ${Input} OUTPUT_FILE ${Output}.gz RESULT_VARIABLE gzip_status)
execute_process(COMMAND ${Brotli} -q 11 -c ${Input} OUTPUT_FILE ${Output}.br RESULT_VARIABLE brotli_status)
if(NOT gzip_status EQUAL 0 OR NOT brotli_status EQUAL 0)
  message(FATAL_ERROR "could not compress ${Input} (gzip: ${gzip_status}, brotli: ${brotli_status})")
endif()
