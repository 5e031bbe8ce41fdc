' seed 30002808
' @set VW0 = 300
' @set VB2 = 173
' @expect VW0 = 51900
' @expect VL1 = 51900
' @expect VB2 = 173
DEVICE SX28, OSC4MHZ, OPTIONX
FREQ 4_000_000
vw0 VAR WORD
vl1 VAR vw0
vb2 VAR BYTE
PROGRAM Start
Start:
  vw0 = vb2 * vl1
Done:
  END
