quillmere_add_test(tst_pictures tst_pictures.cpp)
target_compile_definitions(tst_pictures PRIVATE
  DRAWPICTURES_PATH="$<TARGET_FILE:drawpictures>"
  PICTURES_SOURCE_DIR="${PROJECT_SOURCE_DIR}/app/resources/pictures")
# The regeneration check runs the tool, so it must be built first.
add_dependencies(tst_pictures drawpictures)
