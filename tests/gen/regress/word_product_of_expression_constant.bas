' seed 9327: a constant the assembler computes times a complemented constant; the assembler read
' ~%1111111111111111 with all its 32 bits, whose sign reached the product's middle 16 bits.
' @set VW1 = 1
' @expect VW1 = 0
DEVICE SX20, OSCHS2, TURBO, OPTIONX
FREQ 20_000_000
kc0 CON %111_0111
vw1 VAR WORD
kc3 CON kc0 * 2 + 7
PROGRAM Start
Start:
  vw1 = kc3 */ ~%1111111111111111
Done:
  END
