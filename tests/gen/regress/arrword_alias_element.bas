' seed 22339: an element named through an alias of the destination array, read after the copy overwrote it
' @set VA0(0) = 254
' @set VA0(1) = 1
' @set VW4 = 65535
' @expect VA0(0) = 254
' @expect VA0(1) = 255
' @expect VL1(0) = 254
' @expect VL1(1) = 255
' @expect VW4 = 65535
DEVICE SX52, OSC4MHZ
FREQ 4_000_000
va0 VAR BYTE(2) SPAN
vl1 VAR va0
vw4 VAR WORD
PROGRAM Start
Start:
  vl1() = vw4 - va0(1)
Done:
  END
