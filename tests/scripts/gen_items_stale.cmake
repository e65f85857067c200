# Runs scripts/gen_items.py --check on a copy of the files it reads and writes: the
# copy as committed must pass, and each of these changes must fail it: one argument
# count in engine/ops/dispatch/item_table.inc, one line of docs/items.md, one argument more in
# engine/ops/dispatch/items.txt, and an item name that include/cdf.h does not define.
#   cmake -DSRC=<source tree> -DWORK=<scratch directory> -P gen_items_stale.cmake
set(files scripts/gen_items.py engine/ops/dispatch/items.txt engine/ops/dispatch/item_table.inc docs/items.md include/cdf.h)

function(fresh_copy)
  file(REMOVE_RECURSE "${WORK}")
  foreach(f ${files})
    get_filename_component(dir "${WORK}/${f}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    configure_file("${SRC}/${f}" "${WORK}/${f}" COPYONLY)
  endforeach()
endfunction()

function(run_check expect_ok what)
  execute_process(COMMAND /usr/bin/env python3 "${WORK}/scripts/gen_items.py" --check --root "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check failed (${rc}): ${out}${err}")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "${what}: the check passed")
  endif()
  message(STATUS "${what}: ${err}")
endfunction()

# Replaces the first occurrence of `from` by `to` in a copied file; fails when absent.
function(edit f from to)
  file(READ "${WORK}/${f}" text)
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${f}: '${from}' not found")
  endif()
  string(LENGTH "${from}" n)
  string(SUBSTRING "${text}" 0 ${at} head)
  math(EXPR tail_at "${at} + ${n}")
  string(SUBSTRING "${text}" ${tail_at} -1 tail)
  file(WRITE "${WORK}/${f}" "${head}${to}${tail}")
endfunction()

fresh_copy()
run_check(TRUE "as committed")

# IT_CDF takes 4 words under FN_CREATE.
edit(engine/ops/dispatch/item_table.inc "CDF_ITEM_ROW(1, \"IT_CDF\", 4," "CDF_ITEM_ROW(1, \"IT_CDF\", 5,")
run_check(FALSE "a changed argument count in the table")

fresh_copy()
edit(docs/items.md "### `IT_CDF_ENCODING` (3)" "### `IT_CDF_ENCODING` (4)")
run_check(FALSE "a changed line of the reference")

fresh_copy()
edit(engine/ops/dispatch/items.txt "arg out | long * | encoding | an encoding code (`NETWORK_ENCODING` ...)"
     "arg out | long * | encoding | an encoding code\narg out | long * | extra | one more")
run_check(FALSE "an argument added to the data file without regenerating")

fresh_copy()
edit(engine/ops/dispatch/items.txt "item 3 IT_CDF_ENCODING" "item 3 IT_CDF_ENCODINGS")
run_check(FALSE "an item name the header does not define")
