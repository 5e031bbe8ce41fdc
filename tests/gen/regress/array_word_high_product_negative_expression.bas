' seed 8201529: the high word of a product of a negative constant only the assembler knows
' @set VB6 = 254
' @set VW2 = 254
' @expect VA1(0) = 253
' @expect VA1(1) = 0
' @expect VW1 = 253
DEVICE SX28, OSC4MHZ
FREQ 4_000_000
kc3 CON -54
kc4 CON kc3*2+1
va1 VAR BYTE(2)
vb6 VAR BYTE
vw1 VAR WORD
vw2 VAR WORD
PROGRAM Start
Start:
  va1() = kc4 ** vb6
  vw1 = kc4 ** vw2
Done:
  END
