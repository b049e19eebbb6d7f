# The preview: a job's bytes read as the printer reads them into pages of
# marks, drawn as PDF or PNG pages by cairo, which is loaded when a preview
# is first drawn (only its headers are used here).
set(quill_preview_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(pendrel_preview STATIC ${quill_preview_dir}/paper.cpp ${quill_preview_dir}/page.cpp)
target_link_libraries(pendrel_preview PUBLIC pendrel_fonts pendrel_check runtime)

quill_unit_test(paper_test ${quill_preview_dir}/paper_test.cpp LIBS pendrel_preview)
quill_unit_test(page_test ${quill_preview_dir}/page_test.cpp LIBS pendrel_preview)
