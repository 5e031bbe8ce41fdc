S CON "S,S"
S
x S y
T CON ",T"
T T
L CON " L"
L
x = L + S
