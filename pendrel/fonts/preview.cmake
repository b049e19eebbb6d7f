# The preview: a job's bytes read as the printer reads them into pages of
# marks, drawn as PDF or PNG pages by cairo, which is loaded when a preview
# is first drawn (only its headers are used here).
set(quill_preview_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(pendrel_preview STATIC ${quill_preview_dir}/paper.cpp ${quill_preview_dir}/page.cpp
            ${quill_preview_dir}/draw.cpp ${quill_preview_dir}/preview.cpp)
target_link_libraries(pendrel_preview PUBLIC pendrel_fonts pendrel_check runtime)
if(QUILL_PREVIEW)
  target_compile_definitions(pendrel_preview PUBLIC PENDREL_WITH_PREVIEW)
  target_include_directories(pendrel_preview PRIVATE ${QUILL_CAIRO_INCLUDE_DIRS})
  target_link_libraries(pendrel_preview PRIVATE ${CMAKE_DL_LIBS})
endif()

quill_unit_test(paper_test ${quill_preview_dir}/paper_test.cpp LIBS pendrel_preview)
quill_unit_test(page_test ${quill_preview_dir}/page_test.cpp LIBS pendrel_preview)
# The preview read back: the test reads PNG pages with cairo itself.
if(QUILL_PREVIEW)
  quill_unit_test(preview_test ${quill_preview_dir}/preview_test.cpp
                  LIBS pendrel_preview pendrel_printer ${QUILL_CAIRO_LINK_LIBRARIES})
  if(TARGET preview_test)
    target_include_directories(preview_test PRIVATE ${QUILL_CAIRO_INCLUDE_DIRS})
    target_compile_definitions(preview_test PRIVATE
                               FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  endif()
endif()

# Its benchmark, beside the others (bench/preview.cpp), built as they are:
# with the tests, or alone.
if(QUILL_PREVIEW AND (QUILL_BENCH OR QUILL_TESTS))
  add_executable(bench_preview ${CMAKE_SOURCE_DIR}/bench/preview.cpp)
  target_link_libraries(bench_preview PRIVATE bench_largest pendrel_preview pendrel_printer
                        pendrel_settings runtime)
  set_target_properties(bench_preview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
