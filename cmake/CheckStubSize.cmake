# Prints a stripped program's size and fails the build past the budget (the Windows program's; the
# Linux program's report is tools/size_report).
file(SIZE "${PROGRAM}" size)
math(EXPR left "${BUDGET} - ${size}")
if(size GREATER BUDGET)
    math(EXPR over "${size} - ${BUDGET}")
    message(FATAL_ERROR "tarvel-sfx is ${size} bytes stripped, ${BUDGET} allowed: ${over} over budget")
endif()
message(STATUS "tarvel-sfx: ${size} bytes stripped (budget ${BUDGET}, ${left} left)")
