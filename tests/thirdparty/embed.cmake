# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P embed.cmake: the bytes of a file
# as a C array `static const unsigned char NAME[]`.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT} "/* Generated from ${INPUT}. */\nstatic const unsigned char ${NAME}[] = {\n${bytes}\n};\n")
