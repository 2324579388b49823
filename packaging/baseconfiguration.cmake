# cmake -DVLMCTL=... -DSETTINGS=settings.xml -DFOLDER=... -DSTAMP=... -P baseconfiguration.cmake
# Writes the settings of a profile as a base configuration: FOLDER/<device type>.suz,
# the type name as vlmctl reads it from the settings.
execute_process(COMMAND ${VLMCTL} check ${SETTINGS}
                OUTPUT_VARIABLE summary RESULT_VARIABLE rc ENCODING UTF-8)
if(NOT rc EQUAL 0 OR NOT summary MATCHES ": \"([^\"]+)\"")
  message(FATAL_ERROR "vlmctl cannot read ${SETTINGS}: ${summary}")
endif()
set(type ${CMAKE_MATCH_1})
file(MAKE_DIRECTORY ${FOLDER})
execute_process(COMMAND ${VLMCTL} convert ${SETTINGS} ${FOLDER}/${type}.suz RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "vlmctl cannot write ${FOLDER}/${type}.suz")
endif()
file(TOUCH ${STAMP})
