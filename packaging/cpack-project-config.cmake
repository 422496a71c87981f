# Read by cpack before it builds a package. An archive records a time for every file it
# holds; CPack takes that time from SOURCE_DATE_EPOCH when it is set. When the caller has
# not set it, the date of the release is used, so that packaging the same build twice gives
# the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} OR "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_LUMEN_RELEASE_EPOCH}")
endif()
