# Run by CPack in its staging folder before it packs: Debian keeps manual
# pages and the changelog compressed (gzip -9n: no name or time stamp, so
# that builds agree). `cmake --install` leaves them as they are.
file(GLOB_RECURSE docs "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER docs INCLUDE REGEX "/share/(man/man1/[^/]+\\.1|doc/sondrix/changelog)$")
if(NOT docs)
  message(FATAL_ERROR "no manual pages in ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(doc ${docs})
  execute_process(COMMAND gzip -9n -f ${doc} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${doc} failed")
  endif()
endforeach()
