# SPDX-License-Identifier: MIT
# vellmark_gzip(FILE VAR): the build compresses FILE into FILE.gz, the
# most and with no name or time stamp inside, so that the same text gives
# the same bytes; VAR gets the path of FILE.gz.
find_program(VELLMARK_GZIP gzip REQUIRED)
function(vellmark_gzip file var)
    add_custom_command(OUTPUT ${file}.gz
        COMMAND ${VELLMARK_GZIP} -9nkf ${file}
        DEPENDS ${file}
        COMMENT "Compressing ${file}")
    set(${var} ${file}.gz PARENT_SCOPE)
endfunction()
