# Writes IN as an HTML <pre> fragment to OUT, with &, < and > escaped.
file(READ ${IN} text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
file(WRITE ${OUT} "<pre>\n${text}</pre>\n")
