# The window's design for the scripts of the tests and the benchmarks: LUMEN_DESIGN_FILE
# (<build>/lumen_design.json), which tests/harness/design.py reads. A small program
# (tests/harness/design_values.cpp) is compiled from the C++ design headers for the build
# machine at configure time and prints the values as JSON (cmake/LumenHostOutput.cmake).
include_guard(GLOBAL)
include(LumenHostOutput)

set(LUMEN_DESIGN_FILE ${PROJECT_BINARY_DIR}/lumen_design.json)
lumen_host_output(${PROJECT_SOURCE_DIR}/tests/harness/design_values.cpp ${LUMEN_DESIGN_FILE}
    ${PROJECT_SOURCE_DIR}/window/design.h ${PROJECT_SOURCE_DIR}/game/rules.h
    ${PROJECT_SOURCE_DIR}/platform/runtime.h ${PROJECT_SOURCE_DIR}/platform/twips.h)
