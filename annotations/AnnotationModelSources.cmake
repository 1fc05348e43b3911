# The model, its XML form, undo history and stroke geometry: juce_core and juce_graphics only, so that
# the fuzzer (tests/fuzz) can build them without the kit.
set(kestrovane_annotation_model_sources
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationHistory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationXml.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationXmlText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnnotationXmlValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StrokeGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ViewportRange.cpp)
