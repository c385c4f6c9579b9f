# cmake -DSOURCE=file -DDEST=file -P CopyIfMissing.cmake
# Copies SOURCE to DEST only when DEST does not exist: files that a workstation changes
# (its settings) are delivered once and never overwritten afterwards.
if(NOT EXISTS "${DEST}")
    get_filename_component(folder "${DEST}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${SOURCE}" "${DEST}.tmp")
    file(RENAME "${DEST}.tmp" "${DEST}")
endif()
