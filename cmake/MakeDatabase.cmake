# Run with cmake -P: builds the empty measurement database OUT.
# isql creates the file (the database engine offers CREATE DATABASE only there); TOOL then runs
# every schema step and the procedures through the program's own upgrade code.
cmake_minimum_required(VERSION 3.25)

get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(tmp ${OUT}.new)
file(REMOVE ${tmp})
file(WRITE ${OUT}.sql
  "SET SQL DIALECT 3;\n"
  "CREATE DATABASE '${tmp}' USER 'sysdba' PASSWORD 'plowhinge' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
  "COMMIT;\n")
execute_process(COMMAND ${ISQL} -q -b -i ${OUT}.sql
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${OUT}.sql)
if(rc EQUAL 0)
  execute_process(COMMAND ${TOOL} ${tmp} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
if(NOT rc EQUAL 0)
  file(REMOVE ${tmp})
  message(FATAL_ERROR "Creating the database failed:\n${out}${err}")
endif()
file(RENAME ${tmp} ${OUT})
