# Writes a C++ source that holds one script as a string constant: cmake -DINPUT=<script>
# -DOUTPUT=<source> -DSYMBOL=<name> -P EmbedScript.cmake. The script must not contain the raw
# string's closing delimiter.
file(READ "${INPUT}" content)
set(delimiter "DVAEMBEDDED")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )${delimiter}\"")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\nnamespace ads {\nextern const char ${SYMBOL}[];\nconst char ${SYMBOL}[] = R\"${delimiter}(${content})${delimiter}\";\n} // namespace ads\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
